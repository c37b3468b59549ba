// The compressed MIDI sequence reader: up to 16 tracks read in place, with
// per-track running status, note durations, loop markers rewritten as they
// play and 0xFE byte escapes (a literal 0xFE, or a back-reference into
// earlier bytes). The data is the user's file, so every read stays inside
// [base, end): a track that would leave it ends with one log line.
#include "console/libaudio_seq.h"
#include "port_console.h"
#include "port_crash.h"

// Turns a sequence buffer into a single stream of timed events by always picking the track with
// the fewest ticks left. alCSeqNew must run first: it puts the header in host order and reads each
// accepted track's first delta. After that __alCSeqNextDelta peeks at the wait and alCSeqNextEvent
// consumes the event; deltaFlag and lastDeltaTicks make sure the elapsed ticks are subtracted
// once, whichever runs first. Failed reads only set seq->fault, which logFault later turns into a
// dropped track. The buffer is written to, so it must stay writable and alive while the sequence
// is used.
static s32 s_SeqSetups;

static u32 swap32(u32 v) { return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24); }

static bool inData(const ALCSeq *seq, const u8 *p, u32 n) {
    const u8 *lo = (const u8 *)seq->base;
    // The range tests come first so that end - p cannot be negative when it is cast; p + n is
    // never formed.
    return p >= lo && p <= seq->end && (u32)(seq->end - p) >= n;
}

// Marks the track's read as outside the data; the caller ends the track.
static u8 readFault(ALCSeq *seq, u32 track) {
    // Stored as track + 1 so that 0 can mean no fault; an earlier fault is kept.
    if (!seq->fault) seq->fault = (s32)track + 1;
    return 0;
}

u8 __getTrackByte(ALCSeq *seq, u32 track) {
    // Bytes of a running back-reference are handed out raw, so a 0xFE among them is data and
    // starts no new escape.
    if (seq->curBULen[track]) {
        seq->curBULen[track]--;
        return *seq->curBUPtr[track]++;
    }
    u8 *p = seq->curLoc[track];
    if (!inData(seq, p, 1)) return readFault(seq, track);
    u8 *escape = p;
    u8 b = *p++;
    if (b == 0xFE) {
        if (!inData(seq, p, 1)) return readFault(seq, track);
        u8 hi = *p++;
        if (hi == 0xFE) {
            seq->curLoc[track] = p;
            return 0xFE;
        }
        if (!inData(seq, p, 2)) return readFault(seq, track);
        // Distance is high byte first and counts back from the escape's own 0xFE. FE 00 10 04
        // means four bytes starting 16 before that FE: one is returned now and three stay pending
        // in curBULen.
        u32 dist = ((u32)hi << 8) | *p++;
        u8 len = *p++;
        seq->curLoc[track] = p;
        u8 *lo = (u8 *)seq->base;
        // A length of 0 would wrap curBULen to 255, and the distance is checked before it is used
        // to form a pointer.
        if (len == 0 || dist > (u32)(escape - lo) || !inData(seq, escape - dist, len)) return readFault(seq, track);
        u8 *from = escape - dist;
        seq->curBUPtr[track] = from + 1;
        seq->curBULen[track] = (u8)(len - 1);
        return *from;
    }
    seq->curLoc[track] = p;
    return b;
}

// A MIDI variable-length quantity: at most four bytes (28 bits).
static u32 readDelta(ALCSeq *seq, u32 track) {
    u32 v = 0;
    for (int i = 0; i < 4; i++) {
        u8 c = __getTrackByte(seq, track);
        // Seven bits per byte, high group first: 81 48 gives (1 << 7) | 0x48 = 200.
        v = (v << 7) | (c & 0x7F);
        if (!(c & 0x80) || seq->fault) return v;
    }
    // The fourth byte still asked for another, so the track is treated as damaged.
    readFault(seq, track);
    return v;
}

static void logFault(ALCSeq *seq, u32 track) {
    const u8 *lo = (const u8 *)seq->base;
    portConLogf("qv: audio: music sequence track %u reads outside its %d bytes (at %d); the track ends\n", track,
                (int)(seq->end - lo), (int)(seq->curLoc[track] - lo));
    // Clearing the fault lets the other tracks carry on; without its validTracks bit this one is
    // skipped by both scans.
    seq->fault = 0;
    seq->curBULen[track] = 0;
    seq->validTracks &= ~(1u << track);
}

void alCSeqNew(ALCSeq *seq, u8 *data, s32 len) {
    ALCMidiHdr *hdr = (ALCMidiHdr *)data;
    seq->base = hdr;
    seq->end = data + (len > 0 ? len : 0);
    seq->fault = 0;
    seq->validTracks = 0;
    seq->lastTicks = 0;
    seq->lastDeltaTicks = 0;
    // With lastDeltaTicks at 0 the first scan subtracts nothing, so the initial deltas survive.
    seq->deltaFlag = 1;
    seq->qnpt = 0.0f;
    for (int i = 0; i < AL_CSEQ_TRACKS; i++) {
        seq->curLoc[i] = nullptr;
        seq->curBUPtr[i] = nullptr;
        seq->curBULen[i] = 0;
        seq->lastStatus[i] = 0;
        seq->evtDeltaTicks[i] = 0;
    }
    // Leaving early keeps validTracks at 0, so the sequence simply reports its end.
    if (len < (s32)sizeof(ALCMidiHdr)) {
        portConLogf("qv: audio: music sequence of %d bytes is shorter than its header; nothing plays\n", len);
        return;
    }
    // The header is big-endian as stored; a second set-up over the same
    // buffer finds it already in host order. Track 0 may be absent, so the
    // order is judged by the first word that is not zero.
    u32 *w = (u32 *)hdr;
    int swap = 0;
    for (int i = 0; i < 17; i++) {
        if (w[i]) {
            // On a little-endian host a stored offset of 0x44 reads as 0x44000000 and triggers the
            // swap; already swapped it reads 0x44 and is left alone.
            swap = w[i] >= 0x10000;
            break;
        }
    }
    if (swap)
        for (int i = 0; i < 17; i++) w[i] = swap32(w[i]);
    if (s_SeqSetups < 4) {
        s_SeqSetups++;
        float v[5] = {(float)swap, (float)hdr->division, (float)hdr->trackOffset[0], (float)hdr->trackOffset[1],
                      (float)(uintptr_t)data};
        qv_dbg_vec("cseq swap/div/trk0/trk1/base", v, 5);
    }
    if (hdr->division == 0) {
        portConLogf("qv: audio: music sequence with division 0 refused; nothing plays\n");
        return;
    }
    for (u32 i = 0; i < AL_CSEQ_TRACKS; i++) {
        u32 off = hdr->trackOffset[i];
        if (!off) continue;
        // An offset inside the header would play header bytes as events.
        if (off < sizeof(ALCMidiHdr) || off >= (u32)len) {
            portConLogf("qv: audio: music sequence track %u starts outside its %d bytes (at %u); the track ends\n", i,
                        len, off);
            continue;
        }
        seq->validTracks |= 1u << i;
        seq->curLoc[i] = data + off;
        seq->evtDeltaTicks[i] = readDelta(seq, i);
        if (seq->fault) logFault(seq, i);
    }
    // Quarter notes per tick: at division 480, a tempo of 500000 microseconds per quarter gives
    // 1041 per tick in the player.
    seq->qnpt = 1.0f / (f32)hdr->division;
}

// Leaves the read positions alone, so it can be called repeatedly. *ticks is not written when it
// returns false.
bool __alCSeqNextDelta(ALCSeq *seq, s32 *ticks) {
    if (!seq->validTracks) return false;
    u32 best = 0xFFFFFFFFu;
    for (int i = 0; i < AL_CSEQ_TRACKS; i++) {
        if (!(seq->validTracks & (1u << i))) continue;
        if (seq->deltaFlag) seq->evtDeltaTicks[i] -= seq->lastDeltaTicks;
        if (seq->evtDeltaTicks[i] < best) best = seq->evtDeltaTicks[i];
    }
    seq->deltaFlag = 0;
    *ticks = (s32)best;
    return true;
}

// Ends a track: the sequence's end when it was the last.
static void trackEnded(ALCSeq *seq, u32 track, ALEvent *evt) {
    seq->validTracks &= ~(1u << track);
    evt->type = seq->validTracks ? AL_TRACK_END : AL_SEQ_END_EVT;
}

void alCSeqNextEvent(ALCSeq *seq, ALEvent *evt) {
    u32 best = 0xFFFFFFFFu;
    u32 track = 0;
    bool any = false;
    for (u32 i = 0; i < AL_CSEQ_TRACKS; i++) {
        if (!(seq->validTracks & (1u << i))) continue;
        if (seq->deltaFlag) seq->evtDeltaTicks[i] -= seq->lastDeltaTicks;
        // The strict comparison lets the lowest track number win a tie.
        if (!any || seq->evtDeltaTicks[i] < best) {
            best = seq->evtDeltaTicks[i];
            track = i;
            any = true;
        }
    }
    if (!any) {
        evt->type = AL_SEQ_END_EVT;
        return;
    }
    u32 ticks = best;
    alEvtMidi(evt)->ticks = (s32)ticks;
    bool ended = false;
    u8 b = __getTrackByte(seq, track);
    if (!seq->fault && b == 0xFF) {
        u8 type = __getTrackByte(seq, track);
        // Nothing to decode after a failed read; the fault check below sets the event type.
        if (seq->fault) {
        } else if (type == 0x51) {
            ALTempoEvent *t = alEvtTempo(evt);
            evt->type = AL_TEMPO_EVT;
            t->status = 0xFF;
            t->type = 0x51;
            // Most significant byte first: 07 A1 20 is 500000 microseconds per quarter note.
            t->byte1 = __getTrackByte(seq, track);
            t->byte2 = __getTrackByte(seq, track);
            t->byte3 = __getTrackByte(seq, track);
            // Meta events cancel running status, so the next MIDI event needs its own status byte.
            seq->lastStatus[track] = 0;
        } else if (type == 0x2F) {
            trackEnded(seq, track, evt);
            ended = true;
        } else if (type == 0x2E) {
            __getTrackByte(seq, track);
            __getTrackByte(seq, track);
            evt->type = AL_CSP_LOOPSTART;
            seq->lastStatus[track] = 0;
        } else if (type == 0x2D) {
            // Read in place, not through the escapes; loops left is
            // rewritten in the buffer as the loop plays.
            u8 *p = seq->curLoc[track];
            // Pending back-reference bytes would mean the loop data is not at curLoc.
            if (seq->curBULen[track] || !inData(seq, p, 6)) {
                readFault(seq, track);
            } else {
                u8 count = p[0];
                u8 left = p[1];
                u32 dist = ((u32)p[2] << 24) | ((u32)p[3] << 16) | ((u32)p[4] << 8) | p[5];
                u8 *after = p + 6;
                // With left at 2 the track jumps back twice, then passes through here, where the
                // count is restored so that an enclosing loop or a replay finds it full.
                if (left == 0) {
                    // The distance counts back from the byte after these six; the target may not
                    // land in the header.
                    p[1] = count;
                    seq->curLoc[track] = after;
                } else if (dist > (u32)(after - (u8 *)seq->base) || after - dist < (u8 *)seq->base + sizeof(ALCMidiHdr)) {
                    seq->curLoc[track] = after;
                    readFault(seq, track);
                } else {
                    // 0xFF is never counted down, so that loop repeats until the player stops.
                    if (left != 0xFF) p[1] = (u8)(left - 1);
                    seq->curLoc[track] = after - dist;
                }
                evt->type = AL_CSP_LOOPEND;
                seq->lastStatus[track] = 0;
            }
        } else {
            // No length is known to skip by, so the track cannot be picked up again.
            portConLogf("qv: audio: music sequence track %u holds meta event 0x%02X; the track ends\n", track, type);
            trackEnded(seq, track, evt);
            ended = true;
        }
    } else if (!seq->fault) {
        ALMIDIEvent *m = alEvtMidi(evt);
        evt->type = AL_SEQ_MIDI_EVT;
        u8 status;
        // A clear top bit means b is already the first data byte and the track's last status
        // applies.
        if (b & 0x80) {
            status = b;
            seq->lastStatus[track] = b;
            m->byte1 = __getTrackByte(seq, track);
        } else {
            status = seq->lastStatus[track];
            m->byte1 = b;
        }
        m->status = status;
        // Program change and channel pressure carry a single data byte; reading a second would eat
        // into the next delta.
        m->byte2 = ((status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0) ? 0 : __getTrackByte(seq, track);
        // Note-ons store their length in ticks, from which the player queues the note-off.
        m->duration = (status & 0xF0) == 0x90 ? readDelta(seq, track) : 0;
    }
    if (seq->fault) {
        logFault(seq, track);
        // Overrides whatever type was set above, so a half-read event is not acted on.
        evt->type = seq->validTracks ? AL_TRACK_END : AL_SEQ_END_EVT;
        ended = true;
    }
    seq->lastDeltaTicks = ticks;
    // Time advances even when the track ended, because the other tracks still have to be charged
    // for it.
    seq->lastTicks += ticks;
    if (!ended) {
        // Added rather than assigned, since the next scan subtracts ticks from this track too: 10
        // left plus a new 5 is 15, less 10 leaves 5. After a loop jump this reads the delta at the
        // loop's target.
        seq->evtDeltaTicks[track] += readDelta(seq, track);
        // The event already decoded is still delivered; only the track's later events are lost.
        if (seq->fault) logFault(seq, track);
    }
    seq->deltaFlag = 1;
}
