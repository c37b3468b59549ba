// The per-player options, the volumes and their hand-over with the settings.
#include "game/menu/playeropts.h"

#include "game/input/ramrom.h"
#include "game/menu/lang.h"
#include "game/menu/menu.h"
#include "game/menu/menu_frontend.h"
#include "game/menu/menudriver.h"
#include "game/menu/menuopts.h"
#include "game/player/player.h"
#include "game/player/player_input.h"
#include "port_input.h"
#include "port_input_settings.h"
#include "port_settings.h"
#include "snd.h"

#include <stdio.h>
#include <string.h>

// Holds the live option values, a stored control style per player and the music volume, and
// answers the game's reads and writes of them. Options sit in one shared table; look and
// look-ahead reads first ask the current player's pad for its own value when several play. The
// style read back is worked out at the moment of the call from the stored style, the device and
// whether a demo runs, so it can differ from what was set. Settings come in through the apply
// functions, whose Once forms run a single time until a reset, and portPlayerOptsAdoptLive hands
// the live options back.
#define VOLUME_MAX 32767
// Options 0 to 5 are exchanged with the settings by index, so the order of enum OPTIONS matters
// here. The screen option is left out and the ratio comes from portHudWideCfg.
#define PLAYER_OPTS_ADOPTED 6
// The control-style list's row step, in English and in Japanese.
#define STYLE_ROW_STEP 10
#define STYLE_ROW_STEP_JP 14
// Pad options that override the game's in a match.
#define PAD_OPT_LOOK 2
#define PAD_OPT_LOOKAHEAD 3
// Pad option numbers are not game option indexes: 4 is auto-aim here but look-ahead in enum
// OPTIONS. optResolve does the mapping.
#define PAD_OPT_AUTOAIM 4
// Styles 0-3 drive one pad, 4-7 two; 5 (2.2) moves on the second stick.
#define STYLE_COUNT 8
#define STYLE_TWO_PADS 4
#define STYLE_TWIN_PROMOTED 5
#define STYLE_REPORTED_PLAYERS 4

// A macro because the live table and the reset's constant copy are both built from it. Rows follow
// enum OPTIONS; the number after the inner braces is the starting value.
#define GAME_OPTIONS_DEFAULTS                                                                                       \
    {                                                                                                               \
        {{44049, 44060, 44059, 0}, 0}, {{44050, 44058, 44057, 0}, 1}, {{44052, 44062, 44061, 0}, 0},                \
            {{44053, 44058, 44057, 0}, 1}, {{44051, 44058, 44057, 0}, 1}, {{44054, 44058, 44057, 0}, 1},            \
            {{44055, 44063, 44064, 44065}, 0}, {{44056, 44066, 44067, 0}, 0},                                       \
    }

game_options game_options_entries[PLAYER_OPTION_COUNT] = GAME_OPTIONS_DEFAULTS;

s32 mTrack2Vol = VOLUME_MAX;
static s32 sControlType[MAX_PLAYER_COUNT];
// The pair last reported in the log, and the once-only flags.
static s32 lastx = -1, lastm = -1;
static s32 sVolumesDone, sPlayerOptsDone;

static s32 optGet(s32 k) { return (s32)game_options_entries[k].current_value; }
static void optSet(s32 k, s32 v) { game_options_entries[k].current_value = (u32)v; }

// A pad option (2 look, 3 look ahead, anything else auto-aim): the pad's own
// value when it is set (0 or more), else the game's option.
static s32 optResolve(s32 which, s32 own) {
    // Zero is a real setting (switched off), so only a negative value falls through to the game's
    // option.
    if (own >= 0) return own;
    if (which == PAD_OPT_LOOK) return optGet(PLAYER_OPTION_LOOK);
    if (which == PAD_OPT_LOOKAHEAD) return optGet(PLAYER_OPTION_LOOKAHEAD);
    return optGet(PLAYER_OPTION_AUTOAIM);
}

// A seat's look, look-ahead and auto-aim switches as its profile keeps them:
// the seat's pad value when it has one, else the game's option.
s32 portPlayerLookUpright(s32 player) { return optResolve(PAD_OPT_LOOK, portJoyPortPadOptGet(player, PAD_OPT_LOOK)); }
s32 portPlayerAutoAim(s32 player) { return optResolve(PAD_OPT_AUTOAIM, portJoyPortPadOptGet(player, PAD_OPT_AUTOAIM)); }
s32 portPlayerLookAhead(s32 player) {
    return optResolve(PAD_OPT_LOOKAHEAD, portJoyPortPadOptGet(player, PAD_OPT_LOOKAHEAD));
}
int portPlayerOptResolve(int which, int own) { return optResolve(which, own); }

// In a match each pad may set its own value.
static s32 optForCurrentPad(s32 which) {
    // With one player the pad's own value is ignored, so a getter returns what the setter stored.
    // With several, a pad's value hides the shared one.
    if (getPlayerCount() <= 1) return optResolve(which, -1);
    return optResolve(which, portJoyPortPadOptGet(get_cur_playernum(), which));
}

s32 get_cur_player_look_vertical_inverted(void) { return optForCurrentPad(PAD_OPT_LOOK); }
// Writes the option shared by all players; in a match, a pad with its own look value keeps reading
// that one.
void set_cur_player_look_vertical_inverted(s32 v) { optSet(PLAYER_OPTION_LOOK, v); }
// Reads the shared option without asking the pad; portPlayerAutoAim gives the value with a seat's
// own choice applied.
s32 cur_player_get_autoaim(void) { return optGet(PLAYER_OPTION_AUTOAIM); }
void cur_player_set_autoaim(s32 v) { optSet(PLAYER_OPTION_AUTOAIM, v); }
s32 cur_player_get_aim_control(void) { return optGet(PLAYER_OPTION_AIM); }
void cur_player_set_aim_control(s32 v) { optSet(PLAYER_OPTION_AIM, v); }
s32 cur_player_get_sight_onscreen_control(void) { return optGet(PLAYER_OPTION_SIGHT); }
void cur_player_set_sight_onscreen_control(s32 v) { optSet(PLAYER_OPTION_SIGHT, v); }
s32 cur_player_get_lookahead(void) { return optForCurrentPad(PAD_OPT_LOOKAHEAD); }
void cur_player_set_lookahead(s32 v) { optSet(PLAYER_OPTION_LOOKAHEAD, v); }
s32 cur_player_get_ammo_onscreen_setting(void) { return optGet(PLAYER_OPTION_AMMODISPLAY); }
void cur_player_set_ammo_onscreen_setting(s32 v) { optSet(PLAYER_OPTION_AMMODISPLAY, v); }
s32 cur_player_get_screen_setting(void) { return optGet(PLAYER_OPTION_SCREEN); }
void cur_player_set_screen_setting(s32 v) { optSet(PLAYER_OPTION_SCREEN, v); }
s32 get_screen_ratio(void) { return optGet(PLAYER_OPTION_RATIO); }
void set_screen_ratio(s32 wide) { optSet(PLAYER_OPTION_RATIO, wide ? SCREEN_RATIO_16_9 : SCREEN_RATIO_NORMAL); }

// An out-of-range player number falls back to player 0, which keeps the sControlType index within
// the array.
static s32 curPlayerIndex(void) {
    s32 n = get_cur_playernum();
    return (n >= 0 && n < MAX_PLAYER_COUNT) ? n : 0;
}

// --- The control style in force ------------------------------------------------------------

static const char kWhyChosen[] = "chosen for this device in Options (padN_style / raphnet<chan>_style)";
static const char kWhyPromoted[] = "twin-stick promotion of a 1.x save";
static const char kWhyDemo[] = "the recording's own - a demo is playing";
static const char kWhySave[] = "the save file's";
static const char kWhyPortMode[] = "the save file's - port mode drives movement and look";
static const char kWhyFolded[] =
    "the save's style folded to 1.1 / 1.2 - port mode keeps fire on z, aim on L / R";

static const char *const kStyleLabels[STYLE_COUNT] = {
    "1.1 stick walks, Z fires",
    "1.2 stick looks, Z fires",
    "1.3 stick walks, A fires",
    "1.4 stick looks, A fires",
    "2.1 two pads, first walks and fires",
    "2.2 two pads, first looks and fires",
    "2.3 two pads, first walks, second fires",
    "2.4 two pads, first looks, second fires",
};

// The last style and reason logged per player (-1: none yet).
static s32 said[STYLE_REPORTED_PLAYERS] = {-1, -1, -1, -1};
// The pointer is kept, not a copy, so the reason passed to portStyleSay must outlive the call, as
// the constant strings above do.
static const char *saidwhy[STYLE_REPORTED_PLAYERS];

void portStyleSay(s32 style, const char *why) {
    const s32 n = get_cur_playernum();
    if (n < 0 || n >= STYLE_REPORTED_PLAYERS) return;
    if (!why) why = "";
    // cur_player_get_control_type comes through here whenever it is called, so an unchanged style
    // and reason must stay silent. The text is compared, not the address, so an equal string
    // elsewhere prints nothing new.
    if (said[n] == style && saidwhy[n] && strcmp(saidwhy[n], why) == 0) return;
    said[n] = style;
    saidwhy[n] = why;
    const char *label = (style >= 0 && style < STYLE_COUNT) ? kStyleLabels[style] : "?";
    printf("qv: input: player %d control style = %s (%s)\n", n + 1, label, why);
    fflush(stdout);
}

// Gives the stored style without promotion or folding: with 1 stored on a twin-stick console pad
// this returns 1, while cur_player_get_control_type can return 5.
s32 cur_player_get_stored_control_type(void) { return sControlType[curPlayerIndex()]; }

// The device's own choice counts when it is one-pad, or two-pad with at
// most two players, a pad that reads a second stick itself or a second pad
// assigned to the player.
static bool chosenCounts(s32 pn, s32 chosen) {
    if (chosen < 0 || chosen >= STYLE_COUNT) return false;
    if (chosen < STYLE_TWO_PADS) return true;
    // Styles 4 to 7 become second-pad arguments 0 to 3, and a negative answer means no such pad.
    // With three or more players, a two-pad choice without either kind of second stick is passed
    // over.
    return getPlayerCount() <= 2 || portJoyTwinStickCapable(pn) ||
           portInputSecondPadIndex(pn, chosen - STYLE_TWO_PADS) >= 0;
}

// Picks the style by precedence: the device's choice, then twin-stick promotion, then the stored
// style, and last the folded one for pads that are not console pads. The player number indexes
// sControlType directly, so it must already be in range.
static s32 styleInForce(s32 pn, const char **why) {
    s32 stored = sControlType[pn];
    // A stored value outside 0 to 7 counts as style 0 here; the array itself keeps it.
    if (stored < 0 || stored >= STYLE_COUNT) stored = 0;
    const bool demo = get_is_ramrom_flag() != 0;
    const bool console = portInputPadIsConsolePad(pn) != 0;
    const s32 chosen = portInputStyleGet(pn);
    if (console && !demo && chosenCounts(pn, chosen)) {
        *why = kWhyChosen;
        return chosen;
    }
    // Only a one-pad style is promoted; a stored 4 to 7 already names a two-pad layout and is kept
    // below.
    if (console && !demo && stored < STYLE_TWO_PADS && portJoyTwinStickCapable(pn)) {
        *why = kWhyPromoted;
        return STYLE_TWIN_PROMOTED;
    }
    // A demo takes the stored style whatever the device is, since its recorded input has to be
    // read with the recording's style.
    if (console || demo) {
        *why = demo ? kWhyDemo : kWhySave;
        return stored;
    }
    // The port drives movement and look itself: only the fire and aim
    // buttons of 1.1 or 1.2 remain.
    const s32 folded = (stored == 1 || stored == 3 || stored == 5 || stored == 7) ? 1 : 0;
    *why = folded == stored ? kWhyPortMode : kWhyFolded;
    // Odd styles fold to 1 and even ones to 0. Stored 3 becomes 1 and reports the folding, while
    // stored 1 stays 1 and reports port mode.
    return folded;
}

s32 cur_player_get_control_type(void) {
    const char *why = kWhySave;
    const s32 style = styleInForce(curPlayerIndex(), &why);
    portStyleSay(style, why);
    return style;
}

void cur_player_set_control_type(s32 style) {
    // Stored before the player check, so the choice is kept when no player exists yet. The value
    // is not range-checked here; styleInForce does that when it reads it.
    sControlType[curPlayerIndex()] = style;
    player *p = g_CurrentPlayer;
    if (!p) return;
    // The watch's style list opens on the stored style.
    p->cur_player_control_type_0 = p->cur_player_control_type_1 = style;
    p->cur_player_control_type_2 = (f32)style;
    // The list is shifted up by one row step per style: style 3 gives -30 in English and -42 in
    // Japanese.
    p->neg_vspacing_for_control_type_entry = -style * (j_text_trigger ? STYLE_ROW_STEP_JP : STYLE_ROW_STEP);
    p->has_set_control_type_data = 1;
}

s32 get_mTrack2Vol(void) { return mTrack2Vol; }
void set_mTrack2Vol(s32 v) {
    mTrack2Vol = v;
    musicTrack2ApplySeqpVol(v);
}
s32 call_sndGetSfxSlotFirstNaturalVolume(void) { return sndGetSfxSlotFirstNaturalVolume(); }
void call_sndApplyVolumeAllSfxSlot(s32 v) { sndApplyVolumeAllSfxSlot((u16)v); }

// Adding 16383, just under half the divisor, rounds to the nearest percent: raw 163 shows 0, raw
// 164 shows 1, and 32767 shows 100.
static s32 volumePercent(s32 raw) { return (raw * 100 + 16383) / VOLUME_MAX; }

void portApplyGlobalVolumes(s32 musicRaw, s32 sfxRaw) {
    mTrack2Vol = musicRaw;
    musicTrack2ApplySeqpVol(musicRaw);
    call_sndApplyVolumeAllSfxSlot(sfxRaw);
    musicTrack1ApplySeqpVol(musicRaw);
    // The volumes above are applied on every call; only the log line is skipped for a repeated
    // pair. The -1 start values let the first real pair through.
    if (musicRaw == lastm && sfxRaw == lastx) return;
    lastm = musicRaw;
    lastx = sfxRaw;
    printf("qv: audio: global volumes - music %d%%, sound %d%%\n", volumePercent(musicRaw), volumePercent(sfxRaw));
    fflush(stdout);
}

void portApplyStoredVolumes(void) { portApplyGlobalVolumes(portMusicVolumeRaw(), portSfxVolumeRaw()); }

void portApplyGlobalVolumesOnce(void) {
    if (sVolumesDone) return;
    sVolumesDone = 1;
    portApplyStoredVolumes();
}

void portPlayerOptsApply(void) {
    for (s32 k = 0; k < PLAYER_OPTS_ADOPTED; k++) {
        const int v = portPlayerOptCfg(k);
        // A negative setting means none was stored, so the game's current value stays.
        if (v >= 0) optSet(k, v);
    }
    const int wide = portHudWideCfg();
    if (wide >= 0) optSet(PLAYER_OPTION_RATIO, wide);
}

void portPlayerOptsApplyOnce(void) {
    if (sPlayerOptsDone) return;
    sPlayerOptsDone = 1;
    portPlayerOptsApply();
}

// Copies options 0 to 5 into a plain int array, since the table also holds text ids, and passes
// fromload on unchanged.
void portPlayerOptsAdoptLive(s32 fromload) {
    int vals[PLAYER_OPTS_ADOPTED];
    for (int i = 0; i < PLAYER_OPTS_ADOPTED; i++) vals[i] = optGet(i);
    portPlayerOptsAdopt(vals, fromload);
}

void portPlayerOptsResetForTest(void) {
    static const game_options kDefaults[PLAYER_OPTION_COUNT] = GAME_OPTIONS_DEFAULTS;
    for (s32 k = 0; k < PLAYER_OPTION_COUNT; k++) game_options_entries[k] = kDefaults[k];
    for (s32 &s : sControlType) s = 0;
    for (s32 i = 0; i < STYLE_REPORTED_PLAYERS; i++) {
        said[i] = -1;
        saidwhy[i] = nullptr;
    }
    mTrack2Vol = VOLUME_MAX;
    sndApplyVolumeAllSfxSlot(VOLUME_MAX);
    // Back to -1 so that the next volumes are logged again, even if they equal the last ones.
    lastx = lastm = -1;
    sVolumesDone = sPlayerOptsDone = 0;
}
