// The sound-effect player's creation record and its event-queue policy
// switch (QV_SNDEVTQ: on unless the value begins with "0", read once).
// Code: sndplayer.cpp (libqv_audio).
#pragma once

#include "console/libaudio.h"

typedef struct {
    s32 maybeSndStateCount;
    s32 maxEvents;
    s32 maybeMaxSounds;
    ALHeap *heap;
} ALSeqpSfxConfig;

int portSndEvtqPolicy(void);
// The policy a QV_SNDEVTQ value gives (null: unset).
int sndEvtqPolicyFrom(const char *value);
