// The eight AI sound channels, driven by the list commands and the per-frame
// update on a fake clock: a linear fade, a volume applied at once, a channel
// that follows an object, numbers outside the channels, a busy channel, an
// ended sound, locked controls and the stage reset.
#include <gtest/gtest.h>

#include "core/memp_fixture.h"
#include "prop/prop_fixture.h"

#include "game/chr/aicmds.h"
#include "game/chr/aiexec.h"
#include "game/chr/aisound.h"
#include "game/level/lvl.h"
#include "game/player/player.h"
#include "game/prop/objective.h"
#include "game/prop/prop.h"
#include "game/prop/propsnd.h"
#include "snd.h"

#include <stdlib.h>

#include <vector>

namespace {

class AiSound : public testing::Test {
  protected:
    TestBanks banks;
    PropRecord playerProp = {};
    ObjectRecord radio = {};
    PropRecord radioProp = {};
    TagObjectRecord radioTag = {};
    AiRun run = {};
    s32 savedClock = g_ClockTimer;

    void SetUp() override {
        sndTestResetEvents();
        portSndKillAllSfx(nullptr);
        portSndListenerResetForTest();
        objectivesResetForTest();
        init_sound_effects_registers();
        banks.stagePlayers(1);
        playerGetRecord(0)->prop = &playerProp;
        g_ClockTimer = 1;
        tagTestObject(radioTag, radio, radioProp, 3);
    }
    void TearDown() override {
        init_sound_effects_registers();
        objectivesResetForTest();
        sndTestResetEvents();
        portSndKillAllSfx(nullptr);
        lvlSetControlsLockedFlag(0);
        g_ClockTimer = savedClock;
        reset_play_data_ptrs();
    }
    void command(std::vector<u8> cmd) {
        AiStep step = AI_STEP_END;
        ASSERT_EQ(aiWorldCommand(&run, cmd.data(), &step), 1);
        EXPECT_EQ(step, AI_STEP_ADVANCE);
    }
    // The volume events posted since the last look.
    std::vector<s32> volumeEvents(ALSoundState *state) {
        std::vector<s32> out;
        for (s32 i = 0; i < g_sndTestLog.eventCount && i < SND_TEST_EVENTS; i++)
            if (g_sndTestLog.events[i].state == state && g_sndTestLog.events[i].event == SND_EVENT_VOLUME)
                out.push_back(g_sndTestLog.events[i].value);
        g_sndTestLog.eventCount = 0;
        return out;
    }
};

// TIME 60 moves the sent volume in even steps of game time from the old
// value to the new one, reached on the 60th tick; TIME 0 sends the new volume
// in the same tick, and an unchanged volume sends nothing.
TEST_F(AiSound, FadeOverSixtyTicksAndAtOnce) {
    command({AI_SfxPlay, 0, 42, 2});
    ALSoundState *s = sfx_related[2].state;
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(g_sndTestLog.lastSound, 42);
    EXPECT_EQ(sfx_related[2].Volume2, SND_VOLUME_MAX);
    volumeEvents(s);

    command({AI_SfxSetChannelVolume, 2, 0, 0, 0, 60}); // volume 0 over 60 ticks
    EXPECT_TRUE(volumeEvents(s).empty());
    s32 last = SND_VOLUME_MAX;
    for (s32 t = 1; t <= 60; t++) {
        loop_set_sound_effect_all_slots();
        const std::vector<s32> ev = volumeEvents(s);
        ASSERT_EQ(ev.size(), 1u) << "tick " << t;
        const s32 linear = SND_VOLUME_MAX * (60 - t) / 60;
        EXPECT_LE(abs(ev[0] - linear), 60) << "tick " << t;
        EXPECT_LT(ev[0], last) << "tick " << t;
        last = ev[0];
    }
    EXPECT_EQ(last, 0);
    loop_set_sound_effect_all_slots();
    EXPECT_TRUE(volumeEvents(s).empty());

    // A signed volume, big-endian, applied at once.
    command({AI_SfxSetChannelVolume, 2, 0x30, 0x39, 0, 0}); // 12345
    EXPECT_EQ(volumeEvents(s), std::vector<s32>{12345});
    EXPECT_EQ(sfx_related[2].Volume2, 12345);
    loop_set_sound_effect_all_slots();
    EXPECT_TRUE(volumeEvents(s).empty());
}

// A frame of several ticks moves the fade by as many ticks.
TEST_F(AiSound, FadeFollowsTheFramesTicks) {
    command({AI_SfxPlay, 0, 7, 0});
    command({AI_SfxSetChannelVolume, 0, 0, 0, 0, 60});
    g_ClockTimer = 3;
    audioPlayFromProp2(0);
    EXPECT_EQ(sfx_related[0].Volume2, SND_VOLUME_MAX - 3 * SND_VOLUME_MAX / 60);
    EXPECT_EQ(sfx_related[0].sfxID, 57);
    g_ClockTimer = 100; // past the end: the target at once
    audioPlayFromProp2(0);
    EXPECT_EQ(sfx_related[0].Volume2, 0);
}

// A channel on an object re-reads its position every frame; once the object
// has no prop the last volume stays.
TEST_F(AiSound, FollowedObjectLosingItsProp) {
    command({AI_SfxPlay, 0, 9, 1});
    ALSoundState *s = sfx_related[1].state;
    ASSERT_NE(s, nullptr);
    radioProp.pos = {{0.0f, 0.0f, 1500.0f}};
    volumeEvents(s);
    command({AI_SfxEmitFromObject, 1, 3, 0, 0});
    const s32 far = objSndVolumeAtPos(&radioProp.pos);
    ASSERT_LT(far, SND_VOLUME_MAX);
    EXPECT_EQ(volumeEvents(s), std::vector<s32>{far});

    radioProp.pos = {{0.0f, 0.0f, 100.0f}};
    loop_set_sound_effect_all_slots();
    EXPECT_EQ(volumeEvents(s), std::vector<s32>{SND_VOLUME_MAX});

    radio.prop = nullptr;
    radioProp.pos = {{0.0f, 0.0f, 1500.0f}};
    loop_set_sound_effect_all_slots();
    EXPECT_TRUE(volumeEvents(s).empty());
    EXPECT_EQ(sfx_related[1].Volume2, SND_VOLUME_MAX);

    // A tag that names nothing leaves the channel as it is.
    command({AI_SfxEmitFromObject, 1, 8, 0, 0});
    EXPECT_EQ(sfx_related[1].Obj, &radio);
}

// Numbers outside 0-7 name no channel: the commands do nothing and a sound
// played there is untracked.
TEST_F(AiSound, ChannelsOutsideTheEightIgnored) {
    const sfxRecord before = sfx_related[0];
    for (u8 ch : {8, 9, 255}) {
        command({AI_SfxSetChannelVolume, ch, 0, 100, 0, 0});
        command({AI_SfxFadeChannelVolume, ch, 0, 100, 0, 0});
        command({AI_SfxEmitFromObject, ch, 3, 0, 0});
        command({AI_SfxStopChannel, ch});
        AiStep step;
        const u8 test[] = {AI_IFSfxChannelVolumeLessThan, ch, 0x7F, 0xFF, 6};
        ASSERT_EQ(aiWorldCommand(&run, test, &step), 1);
        EXPECT_EQ(step, AI_STEP_ADVANCE) << (int)ch;
    }
    const s32 started = g_sndTestLog.started;
    command({AI_SfxPlay, 0, 5, 8});
    EXPECT_EQ(g_sndTestLog.started, started + 1);
    EXPECT_EQ(g_sndTestLog.lastSound, 5);
    for (const sfxRecord &c : sfx_related) {
        EXPECT_EQ(c.state, nullptr);
        EXPECT_EQ(c.Volume, before.Volume);
        EXPECT_EQ(c.sfxID, before.sfxID);
    }
    EXPECT_EQ(aiSfxChannel(-1), nullptr);
    EXPECT_EQ(aiSfxChannel(AI_SFX_CHANNELS), nullptr);
}

// A second sound on a busy channel plays untracked: the channel keeps the
// first, and stopping the channel stops only the first.
TEST_F(AiSound, BusyChannelPlaysUntracked) {
    command({AI_SfxPlay, 0, 11, 4});
    ALSoundState *first = sfx_related[4].state;
    ASSERT_NE(first, nullptr);
    command({AI_SfxSetChannelVolume, 4, 0x10, 0, 0, 0});
    command({AI_SfxPlay, 0, 12, 4});
    EXPECT_EQ(g_sndTestLog.lastSound, 12);
    EXPECT_EQ(sfx_related[4].state, first);
    EXPECT_EQ(sfx_related[4].Volume, 0x1000) << "the channel is not reset";
    ALSoundState *second = nullptr;
    for (ALSoundState *s = sndGetAllocatedList(); s; s = sndNextAllocated(s))
        if (sndTestSoundNumber(s) == 12) second = s;
    ASSERT_NE(second, nullptr);

    command({AI_SfxStopChannel, 4});
    EXPECT_FALSE(sndGetPlayingState(first));
    EXPECT_TRUE(sndGetPlayingState(second));
    // The channel is free again: the next sound is tracked and reset.
    command({AI_SfxPlay, 0, 13, 4});
    EXPECT_NE(sfx_related[4].state, nullptr);
    EXPECT_EQ(sfx_related[4].Volume, SND_VOLUME_MAX);
}

// An ended sound reads as volume 0; locked controls silence a playing one.
TEST_F(AiSound, EndedSoundAndLockedControls) {
    command({AI_SfxPlay, 0, 20, 5});
    command({AI_SfxPlay, 0, 21, 6});
    ALSoundState *s5 = sfx_related[5].state, *s6 = sfx_related[6].state;
    ASSERT_NE(s5, nullptr);
    ASSERT_NE(s6, nullptr);
    sndDeactivate(s5);
    lvlSetControlsLockedFlag(1);
    volumeEvents(s6);
    loop_set_sound_effect_all_slots();
    EXPECT_EQ(sfx_related[5].Volume2, 0);
    for (s32 i = 0; i < g_sndTestLog.eventCount; i++)
        EXPECT_NE(g_sndTestLog.events[i].state, s5);
    EXPECT_EQ(volumeEvents(s6), std::vector<s32>{0});
    AiStep step;
    const u8 test[] = {AI_IFSfxChannelVolumeLessThan, 5, 0, 1, 6};
    ASSERT_EQ(aiWorldCommand(&run, test, &step), 1);
    EXPECT_EQ(step, AI_STEP_JUMP);

    lvlSetControlsLockedFlag(0);
    loop_set_sound_effect_all_slots();
    EXPECT_EQ(volumeEvents(s6), std::vector<s32>{SND_VOLUME_MAX});
}

TEST_F(AiSound, StageResetEmptiesTheChannels) {
    command({AI_SfxPlay, 0, 30, 0});
    command({AI_SfxEmitFromObject, 0, 3, 0, 30});
    init_sound_effects_registers();
    for (const sfxRecord &c : sfx_related) {
        EXPECT_EQ(c.state, nullptr);
        EXPECT_EQ(c.Obj, nullptr);
        EXPECT_EQ(c.pos, nullptr);
        EXPECT_EQ(c.sfxID, -1);
    }
}

} // namespace
