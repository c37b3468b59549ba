// Audio start-up and the three music tracks. musicSeqPlayerInit lays one
// audio heap over a static arena and builds, in order, the two banks, the
// sequence table, the track buffers, the synthesizer, three sequence players
// and the sound-effect player; pool sizes follow QV_SNDSCALE. The tracks
// play pieces of the sequence table (inflated in place into their buffers),
// set volumes against each piece's default and step fades at 60 Hz. While
// netplay re-simulates every track call returns at once.
//
// Part of the audio library (libqv_audio, outside the rollback spans): a
// rollback never rewinds the music. Code: music.cpp; tests: tests/audio/
// test_music*.cpp.
//
// Bad data is refused rather than trusted: a piece that does not fit its
// track's buffer, lies past the table's segment or does not inflate to its
// stated length leaves the track silent with one line; table entries from
// the table's count on are empty; an empty piece 1 ends the fall-back.
// A reservation the heap refuses at start-up logs one line and leaves the
// whole audio side off: every sound and music call is then harmless.
#pragma once

#include "console/libaudio_seq.h"

#define MUSIC_TRACK_COUNT 63
#define MUSIC_ARENA_BYTES 0xB8000
#define MUSIC_TRACK1_BYTES 6344
#define MUSIC_TRACK2_BYTES 2000
#define MUSIC_TRACK3_BYTES 4000

typedef enum {
    MUSIC_FADESTATE_FADE_OUT = -1,
    MUSIC_FADESTATE_UNSET = 0,
    MUSIC_FADESTATE_FADE_IN = 1,
} MUSIC_FADESTATE_e;

typedef struct {
    u8 *address; // absolute: inside the loaded image
    u16 uncompressed_len;
    u16 len;
} VorlALSeqData;

typedef struct {
    u16 seqCount;
    u16 unk;
    VorlALSeqData seqArray[1];
} VorlALSeqBankFile;

extern ALHeap g_musicHeap;
extern ALBank *g_musicSfxBufferPtr;
extern ALBank *g_musicInstrumentBufferPtr;
extern VorlALSeqBankFile *g_musicDataTable;
extern u16 g_musicTrackLength[64];
extern u16 g_musicTrackCompressedLength[63];
extern s16 g_musicDefaultTrackVolume[65];

// One music track's variables (g_musicXTrack1..3 are entries 0..2).
typedef struct {
    s32 CurrentTrackNum;
    u16 Volume = 0x7FFF;
    s32 Fade;
    u16 PreFadeSavedVolume;
    s16 FadeToVolume;
    s32 FadeRemainingFrames;
    ALCSeq Seq;
    u8 *SeqData;
    s32 SeqDataBytes;
    ALCSPlayer *SeqPlayer;
} MusicTrack;
extern MusicTrack g_musicXTracks[3];
// The cast roll and a menu clear the main track's fade directly.
#define g_musicXTrack1Fade (g_musicXTracks[0].Fade)

// The scale of every audio pool (QV_SNDSCALE, read once): 1..4.
int portMusicPoolScale(void);
void musicSeqPlayerInit(void);
// Non-zero once the start-up completed (all reservations granted).
int portAudioReady(void);
// Tests: the audio side off again (every track call harmless), the tracks
// empty at full volume.
void musicTestShutdown(void);
// Tests: the next start-up gets only this much of the arena (0: all of it;
// the shutdown puts it back).
void musicTestSetArenaBytes(s32 bytes);

void musicTrack1Play(s32 piece);
void musicTrack2Play(s32 piece);
void musicTrack3Play(s32 piece);
void musicTrack1Stop(void);
void musicTrack2Stop(void);
void musicTrack3Stop(void);
void musicTrack1ApplySeqpVol(u16 volume);
void musicTrack2ApplySeqpVol(u16 volume);
void musicTrack3ApplySeqpVol(u16 volume);
void musicTrack1FadeOut(f32 seconds);
void musicTrack2FadeOut(f32 seconds);
void musicTrack3FadeOut(f32 seconds);
void musicTrack1FadeIn(f32 seconds, u16 volume);
void musicTrack2FadeIn(f32 seconds, u16 volume);
void musicTrack3FadeIn(f32 seconds, u16 volume);
void musicTrack1SaveCurrentVolumeAsTrackDefault(void);
void musicTrack2SaveCurrentVolumeAsTrackDefault(void);
void musicTrack3SaveCurrentVolumeAsTrackDefault(void);
u16 musicTrack1GetVolume(void);
u16 musicTrack2GetVolume(void);
u16 musicTrack3GetVolume(void);
void portMusicKillAll(void);
void musicFadeTick(void);

// The pool sizes of one scale (QV_SNDSCALE's value parsed as at start-up)
// with the sound player's event-queue policy on or off.
typedef struct {
    s32 physicalVoices, synthUpdates, playerVoices, playerEvents, soundStates, soundEvents, maxSounds;
} MusicPools;
int musicPoolScaleFrom(const char *value);
void musicPoolSizes(int scale, int policy, MusicPools *out);

// Tests: every track call, also one that then does nothing, reaches the
// observer (and the call log, debCallNote); the last piece asked of
// track 1 (-1 none).
typedef enum {
    MUSIC_CALL_PLAY,
    MUSIC_CALL_STOP,
    MUSIC_CALL_VOLUME,
    MUSIC_CALL_FADE_OUT,
    MUSIC_CALL_FADE_IN,
    MUSIC_CALL_SAVE_DEFAULT,
    MUSIC_CALL_COUNT,
} MusicCall;
typedef void (*MusicTrackObserver)(MusicCall call, int track, s32 value, f32 seconds);
extern MusicTrackObserver g_musicTrackObserver;
extern s32 g_musicTrack1LastAsked;
