// Mission music: the seven-state machine that drives the three music tracks
// during a stage (main, extra, watch, background and death pieces, with
// fixed cross-fades per pair of states), the per-stage piece table, the
// random pieces for stages without a row, the four AI music slots, and the
// settle after a netplay rollback. Its variables are game state (they live
// in the rollback spans); the tracks it calls are not. Code:
// musicmission.cpp; tests: tests/audio/test_musicmission.cpp.
#pragma once

#include "console/os.h"

typedef enum {
    MISSION_STATE_0 = 0,
    MISSION_STATE_1,
    MISSION_STATE_2,
    MISSION_STATE_3,
    MISSION_STATE_4,
    MISSION_STATE_5,
    MISSION_STATE_6,
} MISSION_STATE_ID;

typedef enum {
    M_NONE = 0,
    M_SHORT_SOLO_DEATH = 1,
    M_INTRO = 2,
    M_MPTHEME = 5,
    M_MPTHEME2 = 13,
    M_FOLDERS = 23,
    M_WATCH = 24,
    M_DEATHSOLO = 27,
    M_INTROSWOOSH = 44,
    M_MPTHEME3 = 52,
    M_WIND = 53,
    M_GUITARGLISS = 54,
    M_MPDEATH = 58,
    M_END_SOMETHING = 62,
} MUSIC_TRACKS;

typedef struct {
    s16 stage_id;
    s16 main_music;
    s16 bg_sound;
    s16 xtrack;
} music_setup;

#define MUSIC_SLOT_COUNT 4
#define MUSIC_RANDOM_TRACKS 43

extern s32 mission_state;
extern s32 stageMusicID;
extern s32 dword_CODE_bss_8008C604;
extern s32 music_slot_active_0[MUSIC_SLOT_COUNT];
extern s32 music_slot_minutes_0[MUSIC_SLOT_COUNT];
extern s32 music_slot_seconds_0[MUSIC_SLOT_COUNT];
extern const music_setup music_setup_entries[];
extern const s16 random_tracks[];

void set_missionstate(s32 state);
s32 get_mission_state(void);
void set_missionstate_for_stage(s32 stage);
void set_missionstate_zero(void);
void missionstate_enter_watch(void);
void missionstate_leave_watch(void);
// AI slots: only 0..3 start or stop one slot; any negative slot stops all.
void musicPlaySlot(s32 slot, s32 first, s32 second);
void musicStopSlot(s32 slot);
void clear_all_music_slots(void);
void reset_all_music_slots(void);
void portMissionMusicSettle(void);
s32 getmusictrack_or_randomtrack(s32 stage);
s32 musicGetBgTrackForStage(s32 stage);
s32 musicGetXTrackForStage(s32 stage);
u16 get_music_volume(void);
// Slot starts accepted so far (tests).
extern s32 g_musicSlotStarts;
