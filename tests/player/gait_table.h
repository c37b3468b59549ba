// The cartridge's animation table installed for one test: a private copy of
// the converted animation segment with both lists and the directly named
// records (the head bob's gait) expanded, so the gait can carry a player.
// A ModelCart fixture has loaded the cartridge before install().
#pragma once

#include "game/model/animtable.h"
#include "romdata.h"

class GaitTable {
public:
    void install();
    void restore();

private:
    u8 *saved_ = nullptr;
    bool installed_ = false;
};
