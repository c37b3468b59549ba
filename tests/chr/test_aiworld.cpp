// The AI world commands, called one at a time on a chr's run and on a
// vehicle's or aircraft's run: door states by mask, any-bit versus all-bit
// tests, the player's controls, fades while the stage is ending, the end of
// a stage, the running object's own commands and missing tags and cameras.
#include <gtest/gtest.h>

#include "level/level_fixture.h"
#include "prop/prop_fixture.h"

#include "boss.h"
#include "game/chr/aicmds.h"
#include "game/chr/aiexec.h"
#include "game/chr/aiworld.h"
#include "game/chr/chr.h"
#include "game/player/jarncamera.h"
#include "game/player/jarnfade.h"
#include "game/player/player.h"
#include "game/prop/alarm.h"
#include "game/prop/door.h"
#include "game/prop/objective.h"
#include "game/prop/prop.h"
#include "game/prop/setup.h"
#include "game/prop/setupfile.h"
#include "game/menu/lang.h"
#include "game/player/items.h"
#include "game/player/jarnmove.h"
#include "snd.h"

#include "../../tools/testcart_envrooms.h"
#include "../../tools/testcart_levels.h"

#include <string.h>

#include <string>
#include <vector>

namespace {

// Runs one command; the table must own it.
AiStep world(AiRun &run, std::vector<u8> cmd) {
    AiStep step = AI_STEP_END;
    EXPECT_EQ(aiWorldCommand(&run, cmd.data(), &step), 1) << "opcode " << (int)cmd[0];
    return step;
}

// Whether the command jumped to label, searched from its own offset.
bool took(AiRun &run, std::vector<u8> cmd, u8 label) {
    run.label = -1;
    const AiStep step = world(run, std::move(cmd));
    if (step == AI_STEP_ADVANCE) return false;
    EXPECT_EQ(step, AI_STEP_JUMP);
    EXPECT_EQ(run.label, label);
    EXPECT_EQ(run.labelFrom, run.offset);
    return step == AI_STEP_JUMP;
}

class AiWorld : public LevelTest {
  protected:
    ChrRecord self = {};
    AiRun run = {};
    DoorRecord door = {};
    PropRecord doorProp = {};
    TagObjectRecord doorTag = {};
    ObjectRecord crate = {};
    PropRecord crateProp = {};
    TagObjectRecord crateTag = {};
    s32 saved[8] = {};

    void SetUp() override {
        LevelTest::SetUp();
        prepareStage(1);
        objectivesResetForTest();
        objectiveregisters1 = 0;
        saved[0] = is_timer_active;
        saved[1] = stop_time_flag;
        saved[2] = cameraBufferToggle;
        saved[3] = cameraFrameCounter2;
        saved[4] = g_MainStageNum;
        saved[5] = g_UpperTextDisplayFlag;
        saved[6] = clock_drawn_flag;
        saved[7] = jarnviewGetCameraMode();
        run.chr = &self;
        run.offset = 12;
        tagTestObject(doorTag, door.base, doorProp, 1, PROPDEF_DOOR, PROP_TYPE_DOOR);
        tagTestObject(crateTag, crate, crateProp, 2);
    }
    void TearDown() override {
        objectivesResetForTest();
        objectiveregisters1 = 0;
        is_timer_active = saved[0];
        stop_time_flag = saved[1];
        cameraBufferToggle = saved[2];
        cameraFrameCounter2 = saved[3];
        g_MainStageNum = saved[4];
        g_UpperTextDisplayFlag = saved[5];
        clock_drawn_flag = saved[6];
        jarnviewSetCameraMode(saved[7]);
        gJarnViewCutscene = nullptr;
        g_CameraLookAtJarnPad = nullptr;
        LevelTest::TearDown();
    }
};

// Mask 3 asks "still, open or closed"; the moving states have bits of their
// own. Only a tagged door of setup type 1 in the world is looked at.
TEST_F(AiWorld, DoorStateMask) {
    struct Case {
        s8 openstate;
        f32 openPosition;
        u8 mask;
        bool taken;
    };
    const Case cases[] = {
        {DOORSTATE_STATIONARY, 0.0f, 3, true},   {DOORSTATE_STATIONARY, 40.0f, 3, true},
        {DOORSTATE_CLOSING, 20.0f, 3, false},    {DOORSTATE_OPENING, 20.0f, 3, false},
        {DOORSTATE_WAITING, 40.0f, 3, false},    {DOORSTATE_STATIONARY, 0.0f, 2, false},
        {DOORSTATE_STATIONARY, 40.0f, 1, false}, {DOORSTATE_CLOSING, 20.0f, 4, true},
        {DOORSTATE_OPENING, 0.0f, 8, true},      {DOORSTATE_WAITING, 40.0f, 8, true},
        {DOORSTATE_STATIONARY, -1.0f, 1, true},
    };
    for (const Case &c : cases) {
        door.openstate = c.openstate;
        door.openPosition = c.openPosition;
        EXPECT_EQ(took(run, {AI_IFDoorStateEqual, 1, c.mask, 7}, 7), c.taken)
            << "state " << (int)c.openstate << " at " << c.openPosition << " mask " << (int)c.mask;
    }
    door.openstate = DOORSTATE_STATIONARY;
    EXPECT_FALSE(took(run, {AI_IFDoorStateEqual, 9, 15, 7}, 7)) << "no such tag";
    door.base.header.type = PROPDEF_PROP;
    EXPECT_FALSE(took(run, {AI_IFDoorStateEqual, 1, 15, 7}, 7)) << "not a door record";
    door.base.header.type = PROPDEF_DOOR;
    door.base.prop = nullptr;
    EXPECT_FALSE(took(run, {AI_IFDoorStateEqual, 1, 15, 7}, 7)) << "not in the world";
}

TEST_F(AiWorld, DoorLocksNeedEveryBit) {
    EXPECT_EQ(world(run, {AI_DoorSetLock, 1, 0x6}), AI_STEP_ADVANCE);
    EXPECT_EQ(door.keyflags, 0x6u);
    EXPECT_TRUE(took(run, {AI_IFDoorLockEqual, 1, 0x2, 3}, 3));
    EXPECT_FALSE(took(run, {AI_IFDoorLockEqual, 1, 0x3, 3}, 3));
    world(run, {AI_DoorUnsetLock, 1, 0x4});
    EXPECT_EQ(door.keyflags, 0x2u);
}

// The stage flag word takes any bit; object flags need all of them. The
// words are big-endian in the list.
TEST_F(AiWorld, ObjectiveBitsAnyObjectFlagsAll) {
    world(run, {AI_SetObjectiveBitfield, 0, 0, 0, 0x2});
    EXPECT_EQ(objectiveregisters1, 0x2);
    EXPECT_TRUE(took(run, {AI_IFObjectiveBitfieldHas, 0, 0, 0, 0x6, 5}, 5));
    EXPECT_FALSE(took(run, {AI_IFObjectiveBitfieldHas, 0, 0, 0, 0x8, 5}, 5));
    world(run, {AI_SetObjectiveBitfield, 0x80, 0, 0, 0x4});
    EXPECT_EQ((u32)objectiveregisters1, 0x80000006u);
    world(run, {AI_UnsetObjectiveBitfield, 0x80, 0, 0, 0x2});
    EXPECT_EQ(objectiveregisters1, 0x4);

    world(run, {AI_SetObjectFlags, 2, 0, 0, 0, 0x2});
    EXPECT_EQ(crate.flags, 0x2u);
    EXPECT_FALSE(took(run, {AI_IFObjectFlagsHas, 2, 0, 0, 0, 0x6, 5}, 5));
    world(run, {AI_SetObjectFlags, 2, 0, 0, 0, 0x4});
    EXPECT_TRUE(took(run, {AI_IFObjectFlagsHas, 2, 0, 0, 0, 0x6, 5}, 5));
    world(run, {AI_UnsetObjectFlags, 2, 0, 0, 0, 0x2});
    EXPECT_EQ(crate.flags, 0x4u);

    world(run, {AI_SetObjectFlags2, 2, 0x01, 0, 0, 0x02});
    EXPECT_EQ(crate.flags2, 0x01000002u);
    EXPECT_FALSE(took(run, {AI_IFObjectFlags2Has, 2, 0x01, 0, 0, 0x06, 5}, 5));
    EXPECT_TRUE(took(run, {AI_IFObjectFlags2Has, 2, 0x01, 0, 0, 0x02, 5}, 5));
    world(run, {AI_UnsetObjectFlags2, 2, 0x01, 0, 0, 0});
    EXPECT_EQ(crate.flags2, 0x2u);
    // An untagged object is not found.
    crate.runtime_bitflags = 0;
    EXPECT_FALSE(took(run, {AI_IFObjectFlags2Has, 2, 0, 0, 0, 0x02, 5}, 5));
    EXPECT_FALSE(took(run, {AI_IFObjectExists, 2, 5}, 5));
}

TEST_F(AiWorld, OneShotObjectFlagsAreCleared) {
    crate.runtime_bitflags |= RUNTIMEBITFLAG_ACTIVATED;
    EXPECT_TRUE(took(run, {AI_IFObjectWasActivated, 2, 4}, 4));
    EXPECT_FALSE(took(run, {AI_IFObjectWasActivated, 2, 4}, 4));
    crate.header.state |= PROPSTATE_ACTIVATED;
    EXPECT_TRUE(took(run, {AI_IFJarnUsedGadgetOnObject, 2, 4}, 4));
    EXPECT_FALSE(took(run, {AI_IFJarnUsedGadgetOnObject, 2, 4}, 4));
    EXPECT_TRUE(crate.runtime_bitflags & RUNTIMEBITFLAG_TAGGED);
}

// FLAGS 1, 2 and 4 keep the text display flag, the HUD messages and the
// countdown; sight, ammo and the mission clock always go, and enabling
// brings all five back.
TEST_F(AiWorld, JarnDisableControlFlags) {
    player *p = g_CurrentPlayer;
    ASSERT_NE(p, nullptr);
    for (u8 flags : {0, 1, 2, 4, 7}) {
        p->hudmessoff = 0;
        p->gunsightmode = 0;
        p->gunammooff = 0;
        g_UpperTextDisplayFlag = 0;
        clock_drawn_flag = 0;
        is_timer_active = 1;
        world(run, {AI_JarnDisableControl, flags});
        EXPECT_TRUE(p->gunsightmode & 4) << (int)flags;
        EXPECT_TRUE(p->gunammooff & 2) << (int)flags;
        EXPECT_EQ(is_timer_active, 0) << (int)flags;
        EXPECT_EQ((p->hudmessoff & 2) != 0, !(flags & 2)) << (int)flags;
        EXPECT_EQ((g_UpperTextDisplayFlag & 2) != 0, !(flags & 1)) << (int)flags;
        EXPECT_EQ((clock_drawn_flag & 16) != 0, !(flags & 4)) << (int)flags;

        world(run, {AI_JarnEnableControl});
        EXPECT_EQ(p->gunsightmode & 4, 0) << (int)flags;
        EXPECT_EQ(p->gunammooff & 2, 0) << (int)flags;
        EXPECT_EQ(p->hudmessoff & 2, 0) << (int)flags;
        EXPECT_EQ(g_UpperTextDisplayFlag & 2, 0) << (int)flags;
        EXPECT_EQ(clock_drawn_flag & 16, 0) << (int)flags;
        EXPECT_EQ(is_timer_active, 1) << (int)flags;
    }
}

// While the stage is ending (stop_time_flag 2) its own fade runs and the
// lists' fades are ignored.
TEST_F(AiWorld, FadesIgnoredWhileTheStageEnds) {
    player *p = g_CurrentPlayer;
    ASSERT_NE(p, nullptr);
    struct Case {
        s32 stopTime;
        u8 op;
        bool fades;
        f32 fromFrac, toFrac;
    };
    const Case cases[] = {
        {0, AI_ScreenFadeToBlack, true, 0.0f, 1.0f},
        {1, AI_ScreenFadeFromBlack, true, 1.0f, 0.0f},
        {2, AI_ScreenFadeToBlack, false, 0.0f, 0.0f},
        {2, AI_ScreenFadeFromBlack, false, 0.0f, 0.0f},
    };
    for (const Case &c : cases) {
        stop_time_flag = c.stopTime;
        p->colourscreenfrac = 0.25f;
        p->colourfadetimemax60 = -1.0f;
        world(run, {c.op});
        if (!c.fades) {
            EXPECT_EQ(p->colourscreenfrac, 0.25f) << c.stopTime;
            EXPECT_LT(p->colourfadetimemax60, 0.0f) << c.stopTime;
            EXPECT_TRUE(took(run, {AI_IFScreenFadeCompleted, 9}, 9));
            continue;
        }
        EXPECT_EQ(p->colourscreenred, 0);
        EXPECT_EQ(p->colourfadefracold, c.fromFrac) << (int)c.op;
        EXPECT_EQ(p->colourfadefracnew, c.toFrac) << (int)c.op;
        EXPECT_EQ(p->colourfadetimemax60, 60.0f) << (int)c.op;
        EXPECT_FALSE(took(run, {AI_IFScreenFadeCompleted, 9}, 9));
    }
}

// With the buffers not switched the stage is left at once (the list goes on
// past the command); otherwise the camera code is asked to end it, once.
TEST_F(AiWorld, EndLevel) {
    g_MainStageNum = 57;
    cameraBufferToggle = 1;
    cameraFrameCounter2 = 0;
    EXPECT_EQ(world(run, {AI_EndLevel}), AI_STEP_ADVANCE);
    EXPECT_EQ(cameraFrameCounter2, 1);
    EXPECT_EQ(g_MainStageNum, 57);
    cameraFrameCounter2 = 3;
    world(run, {AI_EndLevel});
    EXPECT_EQ(cameraFrameCounter2, 3);

    cameraBufferToggle = 0;
    cameraFrameCounter2 = 0;
    EXPECT_EQ(world(run, {AI_EndLevel}), AI_STEP_ADVANCE);
    EXPECT_EQ(g_MainStageNum, BOSS_TITLE_STAGE);
    EXPECT_EQ(cameraFrameCounter2, 0);
}

// Vehicle and aircraft commands act on the running object of their kind
// only; a chr's list or the other kind changes nothing.
TEST_F(AiWorld, VehicleCommandsOnTheRunningObjectOnly) {
    VehichleRecord vehicle = {};
    vehicle.base.header.type = PROPDEF_VEHICHLE;
    AircraftRecord aircraft = {};
    aircraft.base.header.type = PROPDEF_AIRCRAFT;
    const std::vector<u8> speed = {AI_VehicleSpeed, 0x3C, 0x00, 0, 90};       // 15360
    const std::vector<u8> rotor = {AI_AircraftRotorSpeed, 0x0E, 0x10, 0, 30}; // 3600

    world(run, speed); // a chr runs
    world(run, rotor);
    AiRun objRun = {};
    objRun.obj = &aircraft.base;
    world(objRun, speed);
    EXPECT_EQ(aircraft.speedaim, 0.0f);
    world(objRun, rotor);
    EXPECT_FLOAT_EQ(aircraft.rotaryspeedaim, 6.2831855f);
    EXPECT_EQ(aircraft.rotaryspeedtime, 30.0f);

    objRun.obj = &vehicle.base;
    vehicle.nextstep = 4;
    world(objRun, rotor);
    world(objRun, speed);
    EXPECT_FLOAT_EQ(vehicle.speedaim, 100.0f);
    EXPECT_EQ(vehicle.speedtime60, 90.0f);
    world(objRun, {AI_VehicleStartPath, 200}); // no such path
    EXPECT_EQ(vehicle.path, nullptr);
    EXPECT_EQ(vehicle.nextstep, 0);
}

// A camera switch to a tag that leads to no camera record leaves the camera
// as it was.
TEST_F(AiWorld, CameraSwitchWithoutRecordChangesNothing) {
    jarnviewSetCameraMode(CAMERAMODE_FP);
    world(run, {AI_CameraSwitch, 9, 0, 1, 0, 0}); // no such tag
    world(run, {AI_CameraSwitch, 1, 0, 1, 0, 0}); // a tag outside the setup file
    EXPECT_EQ(jarnviewGetCameraMode(), CAMERAMODE_FP);
    EXPECT_EQ(gJarnViewCutscene, nullptr);
    world(run, {AI_CameraLookAtJarnFromPad, 0x7F, 0xFF}); // no such pad
    EXPECT_EQ(jarnviewGetCameraMode(), CAMERAMODE_FP);
    EXPECT_EQ(g_CameraLookAtJarnPad, nullptr);
}

// Texts from the list are shown as they are: a "%" in them is no format.
TEST_F(AiWorld, TextsShownAsTheyAre) {
    const char *text = "50%s of %n%d done";
    langSetTextForTest(0x0C05, text);
    world(run, {AI_TextPrintBottom, 0x0C, 0x05});
    EXPECT_STREQ(g_HudMsgBottomText, text);
    world(run, {AI_TextPrintBottom, 0xFF, 0xFF}); // no such text id
    EXPECT_STREQ(g_HudMsgBottomText, langGet(0xFFFF));
    langSetTextForTest(0, nullptr);
}

// The object's children hang off its newest child through prev.
TEST_F(AiWorld, ItemAttachedToObject) {
    WeaponObjRecord gun = {}, mine = {};
    gun.weaponnum = 5;
    mine.weaponnum = ITEM_REMOTEMINE;
    ObjectRecord box = {};
    PropRecord kids[3] = {};
    kids[0].type = PROP_TYPE_WEAPON;
    kids[0].weapon = &gun.base;
    kids[1].type = PROP_TYPE_OBJ;
    kids[1].obj = &box;
    kids[2].type = PROP_TYPE_WEAPON;
    kids[2].weapon = &mine.base;
    crateProp.child = &kids[0];
    kids[0].prev = &kids[1];
    kids[1].prev = &kids[2];
    EXPECT_TRUE(took(run, {AI_IFItemIsAttachedToObject, ITEM_REMOTEMINE, 2, 6}, 6));
    EXPECT_TRUE(took(run, {AI_IFItemIsAttachedToObject, 5, 2, 6}, 6));
    EXPECT_FALSE(took(run, {AI_IFItemIsAttachedToObject, 7, 2, 6}, 6));
    EXPECT_FALSE(took(run, {AI_IFItemIsAttachedToObject, 5, 9, 6}, 6)) << "no such tag";
    crateProp.child = nullptr;
}

TEST_F(AiWorld, HideAndShowAllChrs) {
    ChrRecord *savedSlots = g_ChrSlots;
    const s32 savedCount = g_NumChrSlots;
    ChrRecord slots[3] = {};
    Model *someModel = (Model *)&slots[2]; // only tested for null
    slots[0].model = someModel;
    slots[2].model = someModel;
    g_ChrSlots = slots;
    g_NumChrSlots = 3;
    world(run, {AI_HideAllChrs});
    EXPECT_TRUE(slots[0].chrflags & CHRFLAG_HIDDEN);
    EXPECT_FALSE(slots[1].chrflags & CHRFLAG_HIDDEN) << "a free slot";
    EXPECT_TRUE(slots[2].chrflags & CHRFLAG_HIDDEN);
    slots[1].chrflags = CHRFLAG_HIDDEN;
    world(run, {AI_ShowAllChrs});
    for (const ChrRecord &c : slots)
        EXPECT_FALSE(c.chrflags & CHRFLAG_HIDDEN);
    g_ChrSlots = savedSlots;
    g_NumChrSlots = savedCount;
}

// A slot starts once until stopped; a negative slot stops them all.
TEST_F(AiWorld, MusicSlots) {
    clear_all_music_slots();
    const s32 starts = g_musicSlotStarts;
    world(run, {AI_MusicPlaySlot, 2, 5, 30});
    EXPECT_EQ(music_slot_active_0[2], 1);
    EXPECT_EQ(music_slot_minutes_0[2], 300);
    EXPECT_EQ(music_slot_seconds_0[2], 1800);
    world(run, {AI_MusicPlaySlot, 2, 1, 1});
    world(run, {AI_MusicPlaySlot, 9, 1, 1}); // no such slot
    world(run, {AI_MusicPlaySlot, 0, 1, 2});
    EXPECT_EQ(g_musicSlotStarts, starts + 2);
    EXPECT_EQ(music_slot_seconds_0[2], 1800);
    world(run, {AI_MusicStopSlot, 0});
    EXPECT_EQ(music_slot_active_0[0], 0);
    EXPECT_EQ(music_slot_active_0[2], 1);
    world(run, {AI_MusicStopSlot, 0xFF});
    EXPECT_EQ(music_slot_active_0[2], 0);
    EXPECT_EQ(music_slot_minutes_0[2], 0) << "a stop of all slots clears their timers";
    clear_all_music_slots();
}

// Signed arguments are read as signed, angles in 1/65536ths of a turn.
TEST_F(AiWorld, SignedArguments) {
    const coord3d savedOffset = g_ForceJarnMoveOffset;
    world(run, {AI_JarnSetLockedVelocity, 0xFE, 3});
    EXPECT_EQ(g_ForceJarnMoveOffset.x, -2.0f);
    EXPECT_EQ(g_ForceJarnMoveOffset.y, 0.0f);
    EXPECT_EQ(g_ForceJarnMoveOffset.z, 3.0f);
    g_ForceJarnMoveOffset = savedOffset;

    const s32 pad = g_OrbitCamPad;
    const f32 orbit[5] = {g_OrbitCamAngle, g_OrbitCamSpeed, g_OrbitCamDistance, g_OrbitCamHeight,
                          g_OrbitCamLookHeight};
    world(run, {AI_CameraOrbitPad, 0x01, 0x2C, 0xFF, 0x9C, 0xC0, 0x00, 0x00, 0x05, 0xFF, 0xF6, 0x80, 0x00});
    EXPECT_EQ(g_OrbitCamDistance, 300.0f);
    EXPECT_EQ(g_OrbitCamHeight, -100.0f);
    EXPECT_FLOAT_EQ(g_OrbitCamSpeed, -6.2831855f / 4.0f);
    EXPECT_EQ(g_OrbitCamPad, 5);
    EXPECT_EQ(g_OrbitCamLookHeight, -10.0f);
    EXPECT_FLOAT_EQ(g_OrbitCamAngle, 3.1415927f);
    EXPECT_EQ(jarnviewGetCameraMode(), CAMERAMODE_POSEND);
    g_OrbitCamPad = pad;
    g_OrbitCamAngle = orbit[0];
    g_OrbitCamSpeed = orbit[1];
    g_OrbitCamDistance = orbit[2];
    g_OrbitCamHeight = orbit[3];
    g_OrbitCamLookHeight = orbit[4];
}

// A tag of the loaded setup that leads to a record other than a camera
// position leaves the camera as it was, and says so once.
TEST_F(AiWorld, CameraSwitchToAnotherKindOfRecord) {
    LEVEL_NEEDS_TEST_CART();
    load(TC_ENV_FOG_STAGE, 1);
    ASSERT_NE(tagFindById(TC_DAM_TAG_ID), nullptr);
    jarnviewSetCameraMode(CAMERAMODE_FP);
    std::string out;
    const std::string err = captured(2, [&] {
        out = captured(1, [&] {
            world(run, {AI_CameraSwitch, TC_DAM_TAG_ID, 0, 1, 0, 0});
            world(run, {AI_CameraSwitch, TC_DAM_TAG_ID, 0, 1, 0, 0});
        });
    });
    const std::string log = err + out, line = "qv: ai: CameraSwitch tag 1: setup record";
    const size_t first = log.find(line);
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_NE(log.find("not a camera position - camera unchanged"), std::string::npos) << log;
    EXPECT_EQ(log.find(line, first + 1), std::string::npos) << "logged once";
    EXPECT_EQ(jarnviewGetCameraMode(), CAMERAMODE_FP);
    EXPECT_EQ(gJarnViewCutscene, nullptr);
}

// The door and placement commands on the loaded stage's own door and crate.
TEST_F(AiWorld, DoorAndMoveCommandsOnTheLoadedStage) {
    LEVEL_NEEDS_TEST_CART();
    load(TC_ENV_FOG_STAGE, 1);
    DoorRecord *d = (DoorRecord *)setupCommandGetObject(TC_ENV_FOG_STAGE, TC_DAM_DOOR);
    ASSERT_NE(d, nullptr);
    ASSERT_NE(d->base.prop, nullptr);
    TagObjectRecord t = {};
    t.hdr.type = PROPDEF_TAG;
    t.ID = 7;
    t.TaggedObject = &d->base;
    d->base.runtime_bitflags |= RUNTIMEBITFLAG_TAGGED;
    set_parent_cur_tag_entry(&t);
    EXPECT_TRUE(took(run, {AI_IFDoorStateEqual, 7, AI_DOORSTATE_CLOSED, 3}, 3));
    world(run, {AI_DoorOpen, 7});
    EXPECT_TRUE(took(run, {AI_IFDoorStateEqual, 7, AI_DOORSTATE_OPENING, 3}, 3));
    world(run, {AI_DoorOpenInstant, 7});
    EXPECT_EQ(d->openPosition, d->maxFrac);
    EXPECT_EQ(d->speed, 0.0f);
    EXPECT_TRUE(took(run, {AI_IFDoorStateEqual, 7, AI_DOORSTATE_OPEN, 3}, 3));
    world(run, {AI_DoorClose, 7});
    EXPECT_TRUE(took(run, {AI_IFDoorStateEqual, 7, AI_DOORSTATE_CLOSING, 3}, 3));

    ObjectRecord *crate = setupCommandGetObject(TC_ENV_FOG_STAGE, TC_DAM_CRATE_A);
    const PadRecord *pad = setupGetPad(2);
    ASSERT_NE(crate, nullptr);
    ASSERT_NE(pad, nullptr);
    ASSERT_NE(pad->stan, nullptr);
    world(run, {AI_MoveObject, TC_DAM_TAG_ID, 0, 2});
    EXPECT_NEAR(crate->prop->pos.x, pad->pos.x, 1e-3f);
    EXPECT_NEAR(crate->prop->pos.z, pad->pos.z, 1e-3f);
    EXPECT_TRUE(took(run, {AI_IFObjectInRoomWithPad, TC_DAM_TAG_ID, 0, 2, 3}, 3));
    EXPECT_FALSE(took(run, {AI_IFObjectInRoomWithPad, TC_DAM_TAG_ID, 0, 5, 3}, 3)) << "a pad on no tile";
    const coord3d before = crate->prop->pos;
    world(run, {AI_MoveObject, TC_DAM_TAG_ID, 0x03, 0xE7}); // no pad 999
    EXPECT_EQ(crate->prop->pos.x, before.x);
    EXPECT_EQ(crate->prop->pos.z, before.z);
}

TEST_F(AiWorld, ChrCommandsAreNotWorldCommands) {
    const s32 ops[] = {AI_GotoNext,
                       AI_Yield,
                       AI_EndList,
                       AI_SetChrAiList,
                       AI_IFISeeJarn,
                       AI_PRINT,
                       AI_SetMyMorale,
                       AI_TRYTeleportingChrToPad,
                       AI_RaiseArms,
                       AI_CMD_COUNT,
                       255};
    for (s32 op : ops) {
        u8 cmd[8] = {(u8)op};
        AiStep step = AI_STEP_END;
        EXPECT_EQ(aiWorldCommand(&run, cmd, &step), 0) << op;
    }
}

} // namespace
