// Audio start-up and the music tracks (see music.h).
#include "music.h"

#include "audio/sndplayer.h"
#include "audiomgr.h"
#include "deb.h"
#include "port_audio.h"
#include "port_console.h"
#include "port_net.h"
#include "romdata.h"
#include "romdata_inflate.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Lays the banks, sequence table, track buffers, synthesizer and players over one static arena,
// then plays, stops and fades pieces on three tracks. Start-up raises the ready flag as its last
// step, and the track calls test that flag through trackLive, so after a start-up that broke off
// they only note themselves. A play call stops the old piece, waits for its player, inflates the
// new one into the track's own buffer and hands it to the player. Volume and fade state live in
// g_musicXTracks; the fade calls only set a target and a frame count, and musicFadeTick does the
// stepping.
#define MUSIC_TABLE_HEAD 16
// Bound on the audio pumps trackPlay spends waiting for a player to stop, so a player that never
// reports AL_STOPPED cannot hang the caller.
#define MUSIC_PLAY_WAIT_FRAMES 512
#define MUSIC_KILL_ROUNDS 128
// Room kept behind the inflated data. The compressed bytes end this far past the output's end, so
// the growing output does not overrun input that is still to be read.
#define MUSIC_INPLACE_SLACK 64
#define MUSIC_FALLBACK_PIECE 1

ALHeap g_musicHeap;
ALBank *g_musicSfxBufferPtr;
ALBank *g_musicInstrumentBufferPtr;
VorlALSeqBankFile *g_musicDataTable;
// Inflated lengths rounded up to even. Start-up fills the first 63 entries.
u16 g_musicTrackLength[64];
u16 g_musicTrackCompressedLength[63];
MusicTrack g_musicXTracks[3];

// Per-piece gain in 1/32768 steps, indexed by piece number. applyVol multiplies the track's volume
// by it, and the save-default calls overwrite entries at run time.
s16 g_musicDefaultTrackVolume[65] = {
    0x6665, 0x7332, 0x7332, 0x7998, 0x7332, 0x5998, 0x6665, 0x6665, 0x6665, 0x6665, 0x7332, 0x6665, 0x7332,
    0x6665, 0x6665, 0x7332, 0x7332, 0x6665, 0x3FFF, 0x6665, 0x6665, 0x3FFF, 0x6665, 0x6665, 0x6665, 0x6665,
    0x6665, 0x7998, 0x6665, 0x5998, 0x6665, 0x6665, 0x6665, 0x6665, 0x6665, 0x6665, 0x6665, 0x5998, 0x6665,
    0x3332, 0x6665, 0x7332, 0x7332, 0x5998, 0x7332, 0x6665, 0x6665, 0x6665, 0x6665, 0x6665, 0x6665, 0x6665,
    0x6CCB, 0x6665, 0x6665, 0x6665, 0x6665, 0x6665, 0x6665, 0x6665, 0x7332, 0x6665, 0x7332, 0x7998, -1,
};

ALCSPlayer *g_musicXTrack1SeqPlayer, *g_musicXTrack2SeqPlayer, *g_musicXTrack3SeqPlayer;

static u8 s_MusicArena[MUSIC_ARENA_BYTES] __attribute__((aligned(16)));
// Set only at the very end of musicSeqPlayerInit; each early return there skips it.
static int s_AudioReady;
// One past the last byte of the sequence segment; inflatePiece checks its padded read against it.
static u8 *s_TableEnd;
// Tests: the part of the arena the next start-up may use (0: all of it).
static s32 s_ArenaLimit;

int portAudioReady(void) { return s_AudioReady; }

// Read by the next musicSeqPlayerInit only. Zero, a negative value or one not below
// MUSIC_ARENA_BYTES selects the whole arena.
void musicTestSetArenaBytes(s32 bytes) { s_ArenaLimit = bytes; }

// Clears the ready flag first, so track calls do nothing from here on. The player and buffer
// pointers stay in the tracks; only the flag keeps them from being used until the next start-up
// replaces them.
void musicTestShutdown(void) {
    s_AudioReady = 0;
    s_ArenaLimit = 0;
    sndTestShutdown();
    for (MusicTrack &t : g_musicXTracks) {
        t.CurrentTrackNum = 0;
        t.Volume = 0x7FFF;
        t.Fade = MUSIC_FADESTATE_UNSET;
        t.FadeRemainingFrames = 0;
    }
}

// Unset or empty text gives the default of 2. Otherwise the number is held to 1..4: "3" gives 3,
// "9" gives 4, and "0", a negative number or text without a leading number gives 1.
int musicPoolScaleFrom(const char *v) {
    if (!v || !*v) return 2;
    int s = atoi(v);
    if (s <= 0) return 1;
    return s > 4 ? 4 : s;
}

int portMusicPoolScale(void) {
    // The static local is initialised on the first call, so a later change of the environment
    // variable has no effect.
    static int s = musicPoolScaleFrom(getenv("QV_SNDSCALE"));
    return s;
}

// Each pool grows linearly with the scale, and the policy doubles the sound events alone. Scale 2
// gives 48 physical voices, 256 updates, 32 voices and 128 events per player, 128 sound states and
// 16 sounds, with 128 sound events, or 256 when the policy is on.
void musicPoolSizes(int s, int policy, MusicPools *out) {
    out->physicalVoices = 24 * s;
    out->synthUpdates = 128 * s;
    out->playerVoices = 16 * s;
    out->playerEvents = 64 * s;
    out->soundStates = 64 * s;
    out->soundEvents = (policy ? 128 : 64) * s;
    out->maxSounds = 8 * s;
}

// Returns null after logging the refusal, where "what" only names the request in the log. Callers
// must give up the start-up on null, which leaves s_AudioReady unset.
static void *reserve(s32 bytes, const char *what) {
    void *p = alHeapAlloc(&g_musicHeap, 1, bytes);
    if (!p)
        portConLogf("qv: audio: the audio heap refused %d bytes for %s (%d of %d bytes used); running without sound\n",
                    bytes, what, (int)(g_musicHeap.cur - g_musicHeap.base), g_musicHeap.len);
    return p;
}

// A sound bank: its control file copied onto the heap and converted in
// place; null (logged) when the image lacks it or the heap refuses it.
static ALBank *loadBank(const char *ctlName, const char *tblName, const char *what) {
    u32 ctlLen = 0, tblLen = 0;
    u8 *ctl = romdataSeg(ctlName, &ctlLen);
    u8 *tbl = romdataSeg(tblName, &tblLen);
    if (!ctl || !tbl) {
        portConLogf("qv: audio: the image has no %s; running without sound\n", what);
        return nullptr;
    }
    // The conversion rewrites the control file in place, so it works on a heap copy and the image
    // keeps its bytes. The sample table is passed on from the image without a copy.
    u8 *copy = (u8 *)reserve((s32)ctlLen, what);
    if (!copy) return nullptr;
    memcpy(copy, ctl, ctlLen);
    ALBankFile *f = (ALBankFile *)copy;
    alBnkfNew(f, tbl, (s32)ctlLen, (s32)tblLen);
    // The count is tested before the first bank is looked at, and only that first bank is used.
    if (f->revision != AL_BANK_VERSION || f->bankCount < 1 || !f->bankArray[0]) {
        // The loader refused the file and left it unconverted.
        portConLogf("qv: audio: %s unusable; running without sound\n", what);
        return nullptr;
    }
    return f->bankArray[0];
}

// The segment's numbers are big-endian. Reading byte by byte works on any host order and at any
// alignment: the bytes 0x01 0x2C give 300.
static u16 be16(const u8 *p) { return (u16)(p[0] << 8 | p[1]); }
static u32 be32(const u8 *p) { return (u32)p[0] << 24 | (u32)p[1] << 16 | (u32)p[2] << 8 | p[3]; }

// Turns the segment's table into native form: a 4-byte head with the count in its first two bytes,
// then 8-byte rows of offset, inflated length and compressed length. g_musicDataTable is set only
// once each row is converted, so a failure leaves it as it was.
static bool loadSequenceTable(void) {
    u32 segLen = 0;
    u8 *seg = romdataSeg("musicsampletbl", &segLen);
    if (!seg || segLen < MUSIC_TABLE_HEAD) {
        portConLogf("qv: audio: the image has no music sequence table; running without sound\n");
        return false;
    }
    u8 *head = (u8 *)reserve(MUSIC_TABLE_HEAD, "the sequence table's head");
    if (!head) return false;
    memcpy(head, seg, MUSIC_TABLE_HEAD);
    u16 count = be16(head);
    // The table cannot name more entries than its segment holds.
    u32 fits = (segLen - 4) / 8;
    if (count > fits) {
        portConLogf("qv: audio: the sequence table names %u entries; its segment holds %u\n", count, fits);
        count = (u16)fits;
    }
    s32 bytes = count * 8 + 4;
    VorlALSeqBankFile *t = (VorlALSeqBankFile *)reserve(bytes, "the sequence table");
    if (!t) return false;
    // Rounded up to 16 bytes, 508 becoming 512, then cut back so the read does not pass the
    // segment's end.
    u32 copy = ((u32)bytes + 15) & ~15u;
    if (copy > segLen) copy = segLen;
    memcpy(t, seg, copy);
    // The copied head still has the big-endian count, and the count may have been lowered above,
    // so the field is written again.
    t->seqCount = count;
    for (u32 i = 0; i < count; i++) {
        const u8 *row = seg + 4 + 8 * i;
        u32 ofs = be32(row);
        VorlALSeqData *e = &t->seqArray[i];
        e->uncompressed_len = be16(row + 4);
        e->len = be16(row + 6);
        // Offsets count from the segment's start. One at or past its end becomes null, which
        // pieceEmpty reports as an empty piece.
        e->address = ofs < segLen ? seg + ofs : nullptr;
    }
    g_musicDataTable = t;
    s_TableEnd = seg + segLen;
    for (int i = 0; i < MUSIC_TRACK_COUNT; i++) {
        // Entries past the table's own count are empty.
        u16 ulen = i < count ? t->seqArray[i].uncompressed_len : 0;
        // An odd length goes up by one: 1001 is stored as 1002.
        g_musicTrackLength[i] = (u16)(ulen + (ulen & 1));
        g_musicTrackCompressedLength[i] = i < count ? t->seqArray[i].len : 0;
    }
    return true;
}

// Builds the audio side in a fixed order, since later steps need what earlier ones made: the
// players take the instrument bank, and all of them take memory from the one heap. The first
// failure returns at once.
void musicSeqPlayerInit(void) {
    int s = portMusicPoolScale();
    MusicPools pools;
    musicPoolSizes(s, portSndEvtqPolicy(), &pools);
    memset(s_MusicArena, 0, sizeof s_MusicArena);
    alHeapInit(&g_musicHeap, s_MusicArena,
               s_ArenaLimit > 0 && s_ArenaLimit < MUSIC_ARENA_BYTES ? s_ArenaLimit : MUSIC_ARENA_BYTES);
    // amCreateAudioManager and alCSPNew take heap memory without reporting a failure here.
    // Comparing this count afterwards shows whether a request inside them was refused.
    s32 refusedBefore = alHeapRefusalCount();

    g_musicSfxBufferPtr = loadBank("sfxctl", "sfxtbl", "the sound-effect bank");
    if (!g_musicSfxBufferPtr) return;
    g_musicInstrumentBufferPtr = loadBank("instrumentsctl", "instrumentstbl", "the instrument bank");
    if (!g_musicInstrumentBufferPtr) return;
    if (!loadSequenceTable()) return;

    u8 *t1 = (u8 *)reserve(MUSIC_TRACK1_BYTES, "music track 1");
    // Tracks 2 and 3 share one block. With track 1 refused this stays null too, so the single test
    // below covers both requests.
    u8 *t23 = t1 ? (u8 *)reserve(MUSIC_TRACK2_BYTES + MUSIC_TRACK3_BYTES, "music tracks 2 and 3") : nullptr;
    if (!t23) return;
    g_musicXTracks[0].SeqData = t1;
    g_musicXTracks[0].SeqDataBytes = MUSIC_TRACK1_BYTES;
    g_musicXTracks[1].SeqData = t23;
    g_musicXTracks[1].SeqDataBytes = MUSIC_TRACK2_BYTES;
    g_musicXTracks[2].SeqData = t23 + MUSIC_TRACK2_BYTES;
    g_musicXTracks[2].SeqDataBytes = MUSIC_TRACK3_BYTES;

    ALSynConfig syn = {};
    syn.maxVVoices = 0;
    syn.maxPVoices = pools.physicalVoices;
    syn.maxUpdates = pools.synthUpdates;
    syn.fxType = AL_FX_CUSTOM;
    syn.dmaproc = nullptr;
    syn.outputRate = 0;
    syn.heap = &g_musicHeap;
    amCreateAudioManager(&syn);
    if (alHeapRefusalCount() != refusedBefore) {
        portConLogf("qv: audio: the audio heap could not hold the synthesizer; running without sound\n");
        return;
    }

    ALSeqpConfig seqc = {};
    seqc.maxVoices = pools.playerVoices;
    seqc.maxEvents = pools.playerEvents;
    seqc.maxChannels = 16;
    seqc.heap = &g_musicHeap;
    for (int i = 0; i < 3; i++) {
        g_musicXTracks[i].SeqPlayer = (ALCSPlayer *)reserve(sizeof(ALCSPlayer), "a music player");
        if (!g_musicXTracks[i].SeqPlayer) return;
    }
    // Runs only after the three player structures are reserved, because alCSPNew takes each
    // player's voices and events from the same heap.
    for (int i = 0; i < 3; i++) {
        alCSPNew(g_musicXTracks[i].SeqPlayer, &seqc);
        if (alHeapRefusalCount() != refusedBefore) {
            portConLogf("qv: audio: the audio heap could not hold music player %d; running without sound\n", i + 1);
            return;
        }
        alSeqpSetBank(g_musicXTracks[i].SeqPlayer, g_musicInstrumentBufferPtr);
    }
    g_musicXTrack1SeqPlayer = g_musicXTracks[0].SeqPlayer;
    g_musicXTrack2SeqPlayer = g_musicXTracks[1].SeqPlayer;
    g_musicXTrack3SeqPlayer = g_musicXTracks[2].SeqPlayer;

    ALSeqpSfxConfig sfxc = {};
    sfxc.maybeSndStateCount = pools.soundStates;
    sfxc.maxEvents = pools.soundEvents;
    sfxc.maybeMaxSounds = pools.maxSounds;
    sfxc.heap = &g_musicHeap;
    g_sfxBankPtr = g_musicSfxBufferPtr;
    sndNewPlayerInit(&sfxc);
    if (!g_sndPlayerPtr) return;

    s32 used = (s32)(g_musicHeap.cur - g_musicHeap.base);
    if (used > g_musicHeap.len)
        fprintf(stderr, "qv: music heap OVERFLOW: %d of %d bytes (QV_SNDSCALE=%d)\n", used, g_musicHeap.len, s);
    else if (getenv("QV_SNDDBG"))
        fprintf(stderr, "qv: music heap %d of %d bytes used (QV_SNDSCALE=%d)\n", used, g_musicHeap.len, s);
    // Started last, when the banks, the synthesizer and all players exist.
    amStartAudioThread();
    s_AudioReady = 1;
}

// --- Tracks ----------------------------------------------------------------------------

s32 g_musicTrack1LastAsked = -1;
MusicTrackObserver g_musicTrackObserver;

// Rows follow the order of MusicCall and columns are the track number minus one. A new call needs
// its row at the same position as its enum value.
static const char *const kCallNames[MUSIC_CALL_COUNT][3] = {
    {"musicTrack1Play", "musicTrack2Play", "musicTrack3Play"},
    {"musicTrack1Stop", "musicTrack2Stop", "musicTrack3Stop"},
    {"musicTrack1ApplySeqpVol", "musicTrack2ApplySeqpVol", "musicTrack3ApplySeqpVol"},
    {"musicTrack1FadeOut", "musicTrack2FadeOut", "musicTrack3FadeOut"},
    {"musicTrack1FadeIn", "musicTrack2FadeIn", "musicTrack3FadeIn"},
    {"musicTrack1SaveCurrentVolumeAsTrackDefault", "musicTrack2SaveCurrentVolumeAsTrackDefault",
     "musicTrack3SaveCurrentVolumeAsTrackDefault"},
};

// Every track call is noted for the tests' call log and observer, also
// those that then do nothing (re-simulation, no audio).
static void noteCall(MusicCall op, int n, s32 value, f32 seconds) {
    debCallNote(kCallNames[op][n - 1]);
    // Keeps the piece as asked for, before any fall-back and even when the call then does nothing.
    if (op == MUSIC_CALL_PLAY && n == 1) g_musicTrack1LastAsked = value;
    if (g_musicTrackObserver) g_musicTrackObserver(op, n, value, seconds);
}

// Sends the track's volume scaled by the piece's default, both as fractions of 32768. Volume
// 0x4000 with default 0x6665 gives 16384 * 26213 >> 15 = 13106. A piece number outside the table
// borrows entry 0.
static void applyVol(MusicTrack *t) {
    s32 piece = t->CurrentTrackNum;
    s16 def = g_musicDefaultTrackVolume[piece >= 0 && piece < MUSIC_TRACK_COUNT ? piece : 0];
    alCSPSetVol(t->SeqPlayer, (s16)(((u32)t->Volume * (u32)(s32)def) >> 15));
}

// Gate for calls that touch a player. Re-simulated frames repeat calls that may already have been
// heard, and the music is not rewound, so they must not reach the players again.
static bool trackLive(MusicTrack *t) { return s_AudioReady && t->SeqPlayer && !portRollbackResimulating(); }

// Piece -1, which a stage without a track passes, counts as empty, so playing it leads to the
// fall-back piece.
static bool pieceEmpty(s32 piece) {
    if (piece < 0 || piece >= MUSIC_TRACK_COUNT || !g_musicDataTable) return true;
    if (piece >= g_musicDataTable->seqCount) return true;
    const VorlALSeqData *e = &g_musicDataTable->seqArray[piece];
    return !e->address || e->len == 0 || e->uncompressed_len == 0;
}

// Copies the piece to the end of the buffer and inflates it towards the
// start; false (logged) when it does not fit or does not inflate whole.
static bool inflatePiece(MusicTrack *t, s32 n, s32 piece) {
    const VorlALSeqData *e = &g_musicDataTable->seqArray[piece];
    // Both lengths round up to 16. A piece of 3000 bytes with 1400 compressed gives lu 3008 and lc
    // 1408. It needs 3072 bytes of buffer, which tracks 1 and 3 have and track 2 has not.
    u32 lc = ((u32)g_musicTrackCompressedLength[piece] + 15) & ~15u;
    u32 lu = ((u32)g_musicTrackLength[piece] + 15) & ~15u;
    // The second test keeps src from landing before the start of the buffer.
    if (lu + MUSIC_INPLACE_SLACK > (u32)t->SeqDataBytes || lc > lu + MUSIC_INPLACE_SLACK) {
        portConLogf("qv: audio: music piece %d (%u bytes, %u compressed) does not fit track %d's %d bytes; the track "
                    "stays silent\n",
                    piece, e->uncompressed_len, e->len, n, t->SeqDataBytes);
        return false;
    }
    // The rounded length is tested, as that many bytes are copied. The address is not null here
    // because trackPlay has already ruled out empty pieces.
    if (lc > (u32)(s_TableEnd - e->address)) {
        portConLogf("qv: audio: music piece %d's %u compressed bytes pass the end of its segment; the track stays "
                    "silent\n",
                    piece, e->len);
        return false;
    }
    // With the lengths above the source starts at 3008 + 64 - 1408 = 1664 and ends at 3072, while
    // output grows from 0 to 3000.
    u8 *src = t->SeqData + lu + MUSIC_INPLACE_SLACK - lc;
    memmove(src, e->address, lc);
    RomInflateStatus st = romInflate1172(src, lc, t->SeqData, lu);
    // The count must equal the table's exact length, not the rounded one.
    if (st.result != ROMINFLATE_OK || st.written != e->uncompressed_len) {
        portConLogf("qv: audio: music piece %d does not inflate to its %u bytes (%s, %u written); the track stays "
                    "silent\n",
                    piece, e->uncompressed_len, romInflateResultText(st.result), st.written);
        return false;
    }
    return true;
}

// Replaces whatever the track plays. The loop runs at most twice: once for the piece asked for
// and, if that is empty, once for the fall-back.
static void trackPlay(int n, s32 piece) {
    noteCall(MUSIC_CALL_PLAY, n, piece, 0);
    MusicTrack *t = &g_musicXTracks[n - 1];
    if (!trackLive(t)) return;
    bool fellBack = false;
    for (;;) {
        // A player that still plays without a piece set (resumed by a
        // fade-in after a kill-all) is stopped too: the wait below would
        // otherwise run its whole bound before overwriting its buffer.
        if (t->CurrentTrackNum || alCSPGetState(t->SeqPlayer) != AL_STOPPED) {
            t->Fade = MUSIC_FADESTATE_UNSET;
            alCSPStop(t->SeqPlayer);
        }
        t->CurrentTrackNum = piece;
        // A stop request takes effect only as audio is processed, so the pump is driven here until
        // the player is idle. The buffer is overwritten next and must no longer be read.
        for (int i = 0; i < MUSIC_PLAY_WAIT_FRAMES && alCSPGetState(t->SeqPlayer) != AL_STOPPED; i++)
            portAudioPumpForce();
        if (!pieceEmpty(piece)) break;
        if (fellBack) {
            portConLogf("qv: audio: music piece %d is empty too; track %d stays silent\n", piece, n);
            alCSPSetSeq(t->SeqPlayer, nullptr);
            return;
        }
        fellBack = true;
        piece = MUSIC_FALLBACK_PIECE;
    }
    // The buffer may now hold half a piece, so the player is left without a sequence.
    // CurrentTrackNum still names the piece.
    if (!inflatePiece(t, n, piece)) {
        alCSPSetSeq(t->SeqPlayer, nullptr);
        return;
    }
    alCSeqNew(&t->Seq, t->SeqData, g_musicDataTable->seqArray[piece].uncompressed_len);
    alCSPSetSeq(t->SeqPlayer, &t->Seq);
    // Set before the start so the first notes already have the right level. It uses the default of
    // the piece that really plays, which may be the fall-back.
    applyVol(t);
    alCSPPlay(t->SeqPlayer);
}

// Does not wait for the player to fall silent; trackPlay does that before it reuses the buffer.
static void trackStop(int n) {
    noteCall(MUSIC_CALL_STOP, n, 0, 0);
    MusicTrack *t = &g_musicXTracks[n - 1];
    if (!trackLive(t)) return;
    t->Fade = MUSIC_FADESTATE_UNSET;
    if (t->CurrentTrackNum) alCSPStop(t->SeqPlayer);
    t->CurrentTrackNum = 0;
}

// Does not end a running fade: the next musicFadeTick goes on from the volume set here.
static void trackApplyVol(int n, u16 volume) {
    noteCall(MUSIC_CALL_VOLUME, n, volume, 0);
    MusicTrack *t = &g_musicXTracks[n - 1];
    if (!trackLive(t)) return;
    t->Volume = volume;
    applyVol(t);
}

// Half a second becomes 30 frames. A fade-out already under way is left alone, so the saved volume
// is not replaced by a half-faded one.
static void trackFadeOut(int n, f32 seconds) {
    noteCall(MUSIC_CALL_FADE_OUT, n, 0, seconds);
    MusicTrack *t = &g_musicXTracks[n - 1];
    if (!trackLive(t) || t->Fade == MUSIC_FADESTATE_FADE_OUT) return;
    t->Fade = MUSIC_FADESTATE_FADE_OUT;
    t->PreFadeSavedVolume = t->Volume;
    t->FadeToVolume = 0;
    t->FadeRemainingFrames = (s32)(60.0f * seconds);
}

static void trackFadeIn(int n, f32 seconds, u16 volume) {
    noteCall(MUSIC_CALL_FADE_IN, n, volume, seconds);
    MusicTrack *t = &g_musicXTracks[n - 1];
    if (!trackLive(t) || t->Fade == MUSIC_FADESTATE_FADE_IN) return;
    // A finished fade-out has stopped the player, so it must be started again. The fade begins at
    // the current Volume, not at zero.
    alCSPPlay(t->SeqPlayer);
    t->Fade = MUSIC_FADESTATE_FADE_IN;
    // 0xFFFF asks for the volume saved by the last fade-out. The field is signed, and
    // musicFadeTick casts it back to u16, so values from 0x8000 up survive.
    t->FadeToVolume = (s16)(volume == 0xFFFF ? t->PreFadeSavedVolume : volume);
    t->PreFadeSavedVolume = 0;
    t->FadeRemainingFrames = (s32)(60.0f * seconds);
}

// Takes effect the next time applyVol runs. With no piece set it writes entry 0.
static void trackSaveDefault(int n) {
    noteCall(MUSIC_CALL_SAVE_DEFAULT, n, 0, 0);
    MusicTrack *t = &g_musicXTracks[n - 1];
    s32 piece = t->CurrentTrackNum;
    if (piece >= 0 && piece < MUSIC_TRACK_COUNT) g_musicDefaultTrackVolume[piece] = (s16)t->Volume;
}

void musicTrack1Play(s32 piece) { trackPlay(1, piece); }
void musicTrack2Play(s32 piece) { trackPlay(2, piece); }
void musicTrack3Play(s32 piece) { trackPlay(3, piece); }
void musicTrack1Stop(void) { trackStop(1); }
void musicTrack2Stop(void) { trackStop(2); }
void musicTrack3Stop(void) { trackStop(3); }
void musicTrack1ApplySeqpVol(u16 volume) { trackApplyVol(1, volume); }
void musicTrack2ApplySeqpVol(u16 volume) { trackApplyVol(2, volume); }
void musicTrack3ApplySeqpVol(u16 volume) { trackApplyVol(3, volume); }
void musicTrack1FadeOut(f32 seconds) { trackFadeOut(1, seconds); }
void musicTrack2FadeOut(f32 seconds) { trackFadeOut(2, seconds); }
void musicTrack3FadeOut(f32 seconds) { trackFadeOut(3, seconds); }
void musicTrack1FadeIn(f32 seconds, u16 volume) { trackFadeIn(1, seconds, volume); }
void musicTrack2FadeIn(f32 seconds, u16 volume) { trackFadeIn(2, seconds, volume); }
void musicTrack3FadeIn(f32 seconds, u16 volume) { trackFadeIn(3, seconds, volume); }
void musicTrack1SaveCurrentVolumeAsTrackDefault(void) { trackSaveDefault(1); }
void musicTrack2SaveCurrentVolumeAsTrackDefault(void) { trackSaveDefault(2); }
void musicTrack3SaveCurrentVolumeAsTrackDefault(void) { trackSaveDefault(3); }
// The track's own volume, before the piece's default is applied; during a fade it is the step
// reached so far.
u16 musicTrack1GetVolume(void) { return g_musicXTracks[0].Volume; }
u16 musicTrack2GetVolume(void) { return g_musicXTracks[1].Volume; }
u16 musicTrack3GetVolume(void) { return g_musicXTracks[2].Volume; }

// Moves each fading track one frame on; fade times hold when it runs 60 times a second. While a
// track is not live its frame count still falls but its volume stays.
void musicFadeTick(void) {
    for (int n = 0; n < 3; n++) {
        MusicTrack *t = &g_musicXTracks[n];
        if (!t->Fade) continue;
        // A fade of no steps lands on its target at once.
        s32 left = t->FadeRemainingFrames > 0 ? t->FadeRemainingFrames : 1;
        // The step is worked out afresh from what is left, so rounding does not add up. From 32767
        // to 0 in 30 frames the first step is -1092, and the last frame divides by 1 and lands on
        // the target.
        s32 step = (s32)((f32)((s32)(u16)t->FadeToVolume - (s32)t->Volume) / (f32)left);
        u16 nv = (u16)(t->Volume + step);
        bool live = s_AudioReady && t->SeqPlayer && !portRollbackResimulating();
        if (live) {
            t->Volume = nv;
            applyVol(t);
        }
        if (--t->FadeRemainingFrames <= 0) {
            // CurrentTrackNum stays set, so a later fade-in can resume the piece.
            if (nv == 0 && live) alCSPStop(t->SeqPlayer);
            t->FadeRemainingFrames = 0;
            t->Fade = MUSIC_FADESTATE_UNSET;
        }
    }
}

// Returns once all three players are idle or the rounds run out. Stops are asked for again in each
// round and the pump lets them take effect; a round that finds nothing playing ends the loop. The
// ready flag implies that all players exist, so none is tested for null.
void portMusicKillAll(void) {
    debCallNote("portMusicKillAll");
    if (!s_AudioReady || portRollbackResimulating()) return;
    s32 before[3], spins = 0;
    for (int i = 0; i < 3; i++) before[i] = alCSPGetState(g_musicXTracks[i].SeqPlayer);
    for (int round = 0; round < MUSIC_KILL_ROUNDS; round++) {
        bool any = false;
        for (int i = 0; i < 3; i++) {
            if (alCSPGetState(g_musicXTracks[i].SeqPlayer) == AL_STOPPED) continue;
            alCSPStop(g_musicXTracks[i].SeqPlayer);
            any = true;
        }
        portAudioPumpForce();
        if (!any) break;
        spins++;
    }
    if (getenv("QV_SNDDBG"))
        fprintf(stderr, "qv: music kill: state t1=%d t2=%d t3=%d (track %d/%d/%d) -> %d/%d/%d after %d spins\n",
                before[0], before[1], before[2], g_musicXTracks[0].CurrentTrackNum, g_musicXTracks[1].CurrentTrackNum,
                g_musicXTracks[2].CurrentTrackNum, alCSPGetState(g_musicXTracks[0].SeqPlayer),
                alCSPGetState(g_musicXTracks[1].SeqPlayer), alCSPGetState(g_musicXTracks[2].SeqPlayer), spins);
    // Volumes are kept; only the fade and the piece are forgotten.
    for (int i = 0; i < 3; i++) {
        g_musicXTracks[i].Fade = MUSIC_FADESTATE_UNSET;
        g_musicXTracks[i].CurrentTrackNum = 0;
    }
}
