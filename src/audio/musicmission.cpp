// Mission music (see musicmission.h).
#include "musicmission.h"

#include "audio/music.h"
#include "deb.h"
#include "game/level/lvl.h"
#include "game/menu/menu_frontend.h"
#include "port_net.h"
#include "random.h"

// Drives the three music tracks from one mission state, 0 to 6. A state change looks up the old
// and new state in a table and runs that entry's short list of plays, stops and fades, so the
// stored state must match what is sounding. Timed slots ask for the stage's X music, and the level
// tick switches between the normal and X states as they start and run out. After a rollback, the
// settle step replays the change from the state last heard to the current one.
s32 mission_state;
// Must be set before a state change, because the actions look up their pieces by it.
s32 stageMusicID;
// The state to return to, saved on entering the watch and read on leaving it.
s32 dword_CODE_bss_8008C604;
s32 music_slot_active_0[MUSIC_SLOT_COUNT];
// The time a slot keeps asking even after it is stopped. Despite the name it holds the caller's
// value times 60, counted down by g_ClockTimer.
s32 music_slot_minutes_0[MUSIC_SLOT_COUNT];
// The time after which a slot ends by itself, in the same units.
s32 music_slot_seconds_0[MUSIC_SLOT_COUNT];
// Counts real starts; a call on a slot that is already active adds nothing.
s32 g_musicSlotStarts;

// The row with stage_id 0 ends the list, so stage 0 cannot have a row. -1 means the stage has no
// such piece.
const music_setup music_setup_entries[] = {
    {9, 15, -1, 41},  {20, 12, -1, 38}, {22, 17, -1, 61}, {23, 8, -1, 18},  {24, 11, -1, 37}, {25, 3, -1, 29},
    {26, 10, -1, 62}, {27, 16, -1, 42}, {28, 25, -1, 46}, {29, 14, -1, 40}, {30, 4, -1, 32},  {32, 22, -1, 47},
    {33, 9, -1, 53},  {34, 7, -1, 31},  {35, 50, -1, 51}, {36, 57, -1, 53}, {37, 55, -1, 43}, {39, 26, -1, 21},
    {40, 6, -1, -1},  {41, 19, -1, 48}, {42, 28, -1, -1}, {43, 28, 53, 60}, {54, 49, -1, -1}, {0, 0, 0, 0},
};

// Drawn from when a stage has no main music. MUSIC_RANDOM_TRACKS must not exceed the number of
// pieces listed.
const s16 random_tracks[] = {3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 21, 22, 25, 26, 28,
                             29, 31, 32, 33, 34, 35, 36, 37, 38, 40, 41, 42, 43, 45, 46, 47, 48, 50, 52, 56, 57, 0};

static const music_setup *rowFor(s32 stage) {
    for (const music_setup *r = music_setup_entries; r->stage_id; r++)
        if (r->stage_id == stage) return r;
    return nullptr;
}

// Takes a random number only when the stage has no row or no main music. Each such call draws
// anew, so two calls can give different pieces.
s32 getmusictrack_or_randomtrack(s32 stage) {
    const music_setup *r = rowFor(stage);
    if (r && r->main_music != -1) return r->main_music;
    return random_tracks[randomGetNext() % MUSIC_RANDOM_TRACKS];
}

s32 musicGetBgTrackForStage(s32 stage) {
    const music_setup *r = rowFor(stage);
    return r ? r->bg_sound : -1;
}

s32 musicGetXTrackForStage(s32 stage) {
    const music_setup *r = rowFor(stage);
    return r ? r->xtrack : -1;
}

u16 get_music_volume(void) { return (u16)get_mTrack2Vol(); }
static u16 soundVolume(void) { return (u16)call_sndGetSfxSlotFirstNaturalVolume(); }

// --- Transitions --------------------------------------------------------------------
// One action of a transition: what it does, its track and its fade time.
enum { MA_END, MA_STOP, MA_MAIN, MA_BG, MA_X, MA_WATCH, MA_DEATH, MA_T2VOL, MA_IN, MA_OUT };
typedef struct {
    u8 op;
    // Read only by MA_IN and MA_OUT; the other actions have their tracks fixed in runAction.
    u8 track;
    f32 seconds;
} MusicAction;

#define END {MA_END, 0, 0}
#define STOP {MA_STOP, 0, 0}
#define MAIN {MA_MAIN, 1, 0}
#define BG {MA_BG, 3, 0}
#define XT {MA_X, 2, 0}
#define WATCH {MA_WATCH, 2, 0}
#define DEATH {MA_DEATH, 2, 0}
#define T2VOL {MA_T2VOL, 2, 0}
#define IN(t, s) {MA_IN, t, s}
#define OUT(t, s) {MA_OUT, t, s}

// [from][to], actions in the order they run; an empty list changes nothing.
static const MusicAction kTransitions[7][7][4] = {
    {{END},
     {MAIN, END},
     {XT, OUT(1, 0.5f), END},
     {WATCH, OUT(1, 0.5f), END},
     {MAIN, BG, END},
     {IN(3, 1), XT, END},
     {OUT(1, 0.02f), T2VOL, DEATH, END}},
    {{STOP, END},
     {IN(1, 0.5f), OUT(2, 0.5f), END},
     {XT, OUT(1, 0.5f), END},
     {WATCH, OUT(1, 0.5f), END},
     {IN(1, 1), IN(3, 1), OUT(2, 1), END},
     {IN(3, 1), XT, END},
     {OUT(1, 0.02f), T2VOL, DEATH, END}},
    {{STOP, END},
     {IN(1, 0.5f), OUT(2, 0.5f), END},
     {END},
     {WATCH, END},
     {IN(1, 1), IN(3, 1), OUT(2, 1), END},
     {IN(3, 1), XT, END},
     {DEATH, END}},
    {{STOP, END},
     {IN(1, 1), OUT(2, 1), END},
     {XT, END},
     {WATCH, OUT(1, 0.5f), OUT(3, 0.5f), END},
     {IN(1, 1), IN(3, 1), OUT(2, 1), END},
     {IN(3, 1), XT, END},
     {DEATH, END}},
    {{STOP, END},
     {IN(1, 2), OUT(2, 2), END},
     {END},
     {WATCH, OUT(1, 0.5f), OUT(3, 0.5f), END},
     {IN(1, 0.5f), OUT(2, 0.5f), END},
     {XT, OUT(1, 0.5f), END},
     {DEATH, END}},
    {{STOP, END},
     {IN(1, 2), OUT(2, 2), END},
     {END},
     {WATCH, OUT(3, 0.5f), END},
     {IN(1, 0.5f), OUT(2, 0.5f), END},
     {END},
     {DEATH, END}},
    {{STOP, END}, {IN(1, 2), OUT(2, 2), END}, {END}, {END}, {END}, {END}, {DEATH, END}},
};

static void runAction(const MusicAction *a) {
    switch (a->op) {
    case MA_STOP:
        musicTrack1Stop();
        musicTrack2Stop();
        musicTrack3Stop();
        break;
    case MA_MAIN:
        musicTrack1ApplySeqpVol(get_music_volume());
        // A fade still running would pull the volume just set towards its old target on the next
        // tick.
        g_musicXTracks[0].Fade = MUSIC_FADESTATE_UNSET;
        musicTrack1Play(getmusictrack_or_randomtrack(stageMusicID));
        break;
    case MA_BG:
        musicTrack3ApplySeqpVol(soundVolume());
        g_musicXTracks[2].Fade = MUSIC_FADESTATE_UNSET;
        musicTrack3Play(musicGetBgTrackForStage(stageMusicID));
        break;
    case MA_X:
        musicTrack2ApplySeqpVol(get_music_volume());
        g_musicXTracks[1].Fade = MUSIC_FADESTATE_UNSET;
        // A stage without an X track passes -1, which trackPlay replaces with its fall-back piece.
        musicTrack2Play(musicGetXTrackForStage(stageMusicID));
        break;
    case MA_WATCH:
        musicTrack2ApplySeqpVol(get_music_volume());
        g_musicXTracks[1].Fade = MUSIC_FADESTATE_UNSET;
        musicTrack2Play(M_WATCH);
        break;
    // Leaves track 2's volume alone. The lists that come from states 0 and 1 put T2VOL before it
    // for that reason.
    case MA_DEATH:
        g_musicXTracks[1].Fade = MUSIC_FADESTATE_UNSET;
        musicTrack2Play(M_MPDEATH);
        break;
    case MA_T2VOL:
        musicTrack2ApplySeqpVol(get_music_volume());
        break;
    case MA_IN:
        // Fades towards the current volume setting, not the level saved at the fade-out. Any track
        // other than 1 is taken as track 3.
        if (a->track == 1) musicTrack1FadeIn(a->seconds, get_music_volume());
        else musicTrack3FadeIn(a->seconds, soundVolume());
        break;
    case MA_OUT:
        if (a->track == 1) musicTrack1FadeOut(a->seconds);
        else if (a->track == 2) musicTrack2FadeOut(a->seconds);
        else musicTrack3FadeOut(a->seconds);
        break;
    default:
        break;
    }
}

// Going from 1 to 2, for example, starts the X piece on track 2 and fades track 1 out over half a
// second. Setting the same state again can still act: 1 to 1 fades track 1 in and track 2 out.
void set_missionstate(s32 state) {
    s32 old = mission_state;
    mission_state = state;
    // Re-simulated changes are not recorded, since their track calls do nothing.
    // portMissionMusicSettle later compares this record with the state.
    if (!portRollbackResimulating()) portRbMissionHeard(state);
    // The state is already stored by now, so a value outside 0..6 is kept but runs no actions, and
    // neither does the next change away from it.
    if (old < 0 || old > 6 || state < 0 || state > 6) return;
    for (const MusicAction *a = kTransitions[old][state]; a->op != MA_END; a++) runAction(a);
}

s32 get_mission_state(void) { return mission_state; }

void set_missionstate_for_stage(s32 stage) {
    debCallNote("set_missionstate_for_stage"); // the stage load's order, for its tests
    portMusicKillAll();
    musicTrack1Stop();
    musicTrack2Stop();
    musicTrack3Stop();
    // Assigned directly, as the tracks are already stopped. The change below then starts from row
    // 0, whose lists begin the main piece anew.
    mission_state = MISSION_STATE_0;
    stageMusicID = stage;
    // State 4 plays main and background pieces together, so it is chosen only when the stage has a
    // background piece.
    set_missionstate(musicGetBgTrackForStage(stage) != -1 ? MISSION_STATE_4 : MISSION_STATE_1);
}

void set_missionstate_zero(void) { set_missionstate(MISSION_STATE_0); }

// Holds one level: a second entry before leaving would save the watch state itself.
void missionstate_enter_watch(void) {
    dword_CODE_bss_8008C604 = mission_state;
    set_missionstate(MISSION_STATE_3);
}

void missionstate_leave_watch(void) {
    set_missionstate(dword_CODE_bss_8008C604);
}

// --- Slots ---------------------------------------------------------------------------------
void musicPlaySlot(s32 slot, s32 first, s32 second) {
    if (slot < 0 || slot >= MUSIC_SLOT_COUNT || music_slot_active_0[slot]) return;
    music_slot_active_0[slot] = 1;
    music_slot_minutes_0[slot] = first * 60;
    music_slot_seconds_0[slot] = second * 60;
    g_musicSlotStarts++;
}

void clear_all_music_slots(void) {
    for (int i = 0; i < MUSIC_SLOT_COUNT; i++) {
        music_slot_active_0[i] = 0;
        music_slot_minutes_0[i] = 0;
        music_slot_seconds_0[i] = 0;
    }
}

void musicStopSlot(s32 slot) {
    // A negative slot clears everything, minimum times included. Stopping one slot only drops its
    // flag, so it goes on asking until its minimum time is used up.
    if (slot < 0) clear_all_music_slots();
    else if (slot < MUSIC_SLOT_COUNT) music_slot_active_0[slot] = 0;
}

// Ages the slots by this tick's time and switches the music to match; it does not clear them.
void reset_all_music_slots(void) {
    debCallNote("reset_all_music_slots"); // the level tick's order, for its tests
    s32 dt = g_ClockTimer;
    bool asks = false;
    for (int i = 0; i < MUSIC_SLOT_COUNT; i++) {
        if (!music_slot_active_0[i] && music_slot_minutes_0[i] <= 0) continue;
        music_slot_minutes_0[i] = music_slot_minutes_0[i] - dt > 0 ? music_slot_minutes_0[i] - dt : 0;
        // A slot whose total time is used up no longer asks, even if some minimum time is left.
        if (music_slot_seconds_0[i] == 0) continue;
        if (dt > music_slot_seconds_0[i]) {
            music_slot_seconds_0[i] = 0;
            music_slot_active_0[i] = 0;
            continue;
        }
        music_slot_seconds_0[i] -= dt;
        if (music_slot_seconds_0[i] == 0) {
            music_slot_active_0[i] = 0;
            continue;
        }
        if (music_slot_minutes_0[i] > 0 || music_slot_active_0[i]) asks = true;
    }
    // No time has passed, so the state is left alone.
    if (dt == 0) return;
    bool bg = musicGetBgTrackForStage(stageMusicID) != -1;
    // States 2 and 5 change only when no slot asks, the others only when one does, so a steady
    // situation does not restart the music on each tick.
    if (mission_state == MISSION_STATE_2 || mission_state == MISSION_STATE_5) {
        if (!asks) set_missionstate(bg ? MISSION_STATE_4 : MISSION_STATE_1);
    } else if (asks) {
        set_missionstate(bg ? MISSION_STATE_5 : MISSION_STATE_2);
    }
}

// Must run outside re-simulation, or the track calls do nothing. If 1 was last heard and the state
// is now 2, it steps back to 1 and makes the change for real. A negative record means there is
// nothing to compare.
void portMissionMusicSettle(void) {
    s32 heard = portRbMissionHeardGet();
    if (heard < 0 || heard == mission_state) return;
    // The change may draw a random piece. Restoring the seed keeps that draw out of the game's
    // random sequence.
    u64 seed = g_randomSeed;
    s32 now = mission_state;
    mission_state = heard;
    set_missionstate(now);
    g_randomSeed = seed;
}
