// Running AI commands and lists on chrs: one command at a time on any chr,
// and stage 33 of the test cartridge with its guards A and B (real chrs with
// props, models and pads) for the commands that act in the world.
#pragma once

#include <gtest/gtest.h>

#include "level/level_fixture.h"

#include "game/chr/ai.h"
#include "game/chr/aicmds.h"
#include "game/chr/chr.h"
#include "game/chr/chrtravel.h"
#include "game/player/cheat.h"
#include "game/chr/chrshothit.h"
#include "game/prop/prop.h"
#include "game/prop/setup.h"
#include "game/prop/weaponobj.h"

#include "../../tools/testcart_levels.h"

#include <string>
#include <vector>

// The label a command run by OneCommand jumps to.
#define AI_ONE_LABEL 9

// Runs one command on a chr: the list is the command, a yield, the label
// and a yield; true when the command was taken (the call ended at the
// second yield).
struct OneCommand {
    std::vector<u8> list;
    bool run(ChrRecord *chr, const std::vector<u8> &cmd) {
        list = cmd;
        list.insert(list.end(), {AI_Yield, AI_Label, AI_ONE_LABEL, AI_Yield, AI_EndList});
        chr->ailist = (AIRecord *)list.data();
        chr->aioffset = 0;
        ai(chr, AI_KIND_CHR);
        return chr->aioffset == cmd.size() + 4;
    }
};

// Stage 33 loaded on demand; the crowd count, the effects' record and the
// cheats put back afterwards.
class AiChrWorld : public LevelTest {
  protected:
    void SetUp() override {
        LevelTest::SetUp();
        savedSeen = g_SeenJarnRecentlyGuardCount;
        chrHitLogResetForTest();
    }
    void TearDown() override {
        g_SeenJarnRecentlyGuardCount = savedSeen;
        chrHitLogResetForTest();
        cheatDisableAllCheats();
        LevelTest::TearDown();
    }
    void load33() {
        std::string err;
        captured(1, [&] { err = captured(2, [&] { load(33, 1); }); });
        a = guard(TC_DAM_GUARD_A);
        b = guard(TC_DAM_GUARD_B);
    }
    static ChrRecord *guard(int index) {
        GuardRecord *g = (GuardRecord *)setupGetPtrToCommandByIndex(index);
        return g ? g->Data : nullptr;
    }
    bool run(ChrRecord *chr, const std::vector<u8> &cmd) {
        bool taken = false;
        captured(1, [&] { captured(2, [&] { taken = one.run(chr, cmd); }); });
        return taken;
    }
    static s32 heldItem(ChrRecord *chr, s32 hand) {
        PropRecord *p = chrGetEquippedWeaponProp(chr, hand);
        return p && p->weapon ? ((WeaponObjRecord *)p->weapon)->weaponnum : -1;
    }
    ChrRecord *a = nullptr, *b = nullptr;
    OneCommand one;
    s32 savedSeen = 0;
};
