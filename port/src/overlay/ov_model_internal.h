// What the model's tick, build and photo files share (game thread only).
#pragma once
#include "overlay/ov_model.h"

struct OvModelState {
    int wset[8];       // the weapon-set editor
    bool wsetFilled;
    int bindDev;       // the device whose bindings are shown
    int profSeat;      // the seat chosen outside a lobby
    int resPrev;       // mode to return to, -1 none
    unsigned resAt;    // ms when resPrev was (re)armed
};
extern OvModelState gOvModel;

bool ovModelLocked(int inStage);
// This player's slot: the own lobby slot in a lobby, else 0.
int ovModelOwnSlot(void);
// The seat whose profile is managed.
int ovModelProfSeat(void);
// Fills the editor from the weapon set in use.
void ovModelFillEditor(void);
// Tests: frees the photos and forgets them.
void ovPhotosTestDrop(void);
