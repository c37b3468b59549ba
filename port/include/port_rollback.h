// What the sound-effect player and the rollback driver ask of each other.
// Before a start the player asks whether a rollback's re-run keeps the sound
// its first run started (1: start nothing, *again is the kept state or null
// and *owner is updated); after a start it reports it; at creation it
// registers its block of sound states, so that handles can be recognised.
// The driver asks whether a state still plays the sound it was started for,
// hands a kept state to a new owner cell and stops the sounds a re-run no
// longer makes. Main thread only.
#pragma once

#include <stdint.h>

int portRbSoundAgain(void *bank, int32_t index, void **owner, void **again);
void portRbSoundStarted(void *bank, int32_t index, void *owner, void *state, void *sound);
void portSndStateBlock(void *p, uint32_t n);

int portSndStillPlays(void *state, void *sound);
void portSndReown(void *state, void *owner);
void portSndStop(void *state);
