// The AI interpreter's world commands: setup objects and doors, objectives
// and the stage flag word, the stage's clocks and difficulty, the player, the
// HUD countdown and messages, music, vehicles and aircraft, cameras, fades,
// the end of a stage and the AI sound channels. They run alike in chr lists
// and in vehicle or aircraft lists; only the vehicle and aircraft commands
// look at the running object.
//
// Every id a command carries comes from the setup file: objects are found by
// tag, pads, paths and texts through look-ups that answer "not found" for ids
// the stage does not hold, and a command on something missing does nothing
// or is not taken.
#include "game/chr/aiworld.h"

#include "boss.h"
#include "game/chr/aicmds.h"
#include "game/chr/aiexec.h"
#include "game/chr/ailist.h"
#include "game/chr/aisound.h"
#include "game/chr/chr.h"
#include "game/files/savefile.h"
#include "game/level/fog.h"
#include "game/level/lvl.h"
#include "game/level/stan.h"
#include "game/menu/lang.h"
#include "game/model/modelinst.h"
#include "game/player/ammo.h"
#include "game/player/gunhand.h"
#include "game/player/hud.h"
#include "game/player/inventory.h"
#include "game/player/items.h"
#include "game/player/jarncamera.h"
#include "game/player/jarndamage.h"
#include "game/player/jarnfade.h"
#include "game/player/jarnmove.h"
#include "game/player/player.h"
#include "game/player/stats.h"
#include "game/player/tank.h"
#include "game/prop/alarm.h"
#include "game/prop/door.h"
#include "game/prop/initobjects.h"
#include "game/prop/monitor.h"
#include "game/prop/objdamage.h"
#include "game/prop/objfree.h"
#include "game/prop/objective.h"
#include "game/prop/objinit.h"
#include "game/prop/objmove.h"
#include "game/prop/pickup.h"
#include "game/prop/projectile.h"
#include "game/prop/prop.h"
#include "game/prop/proptick.h"
#include "game/prop/propsnd.h"
#include "game/prop/weaponobj.h"
#include "port_console.h"
#include "snd.h"

// Carries out one command of an AI list and reports whether it knew it. aiWorldCommand offers the
// command bytes to objectCommand first and to stageCommand only if that declines; both switch on
// byte 0 and read the arguments from the bytes after it. Plain actions leave the step at
// "advance", while the tests go through branch, which stores a jump request in the run for the
// caller to carry out. Tagged objects are reached through liveObject and the door look-ups built
// on it, so a missing object makes a test fail and an action do nothing. Camera, fade, objective
// and sound-channel settings are written to shared state that outlasts the call.
s32 g_CutsceneCamSpare;

// A rocket launched by a list rises slowly and keeps climbing.
#define AI_ROCKET_PROJECTILE_FLAGS 0x601u
#define AI_ROCKET_SPEED_Y (1.0f / 60.0f)
#define AI_ROCKET_ACCEL_Y 0.29166666f
// Vehicle speeds are in 1/15360ths of 100 units a tick; rotor speeds in
// 1/3600ths of a turn; orbit speeds and angles in 1/65536ths of a turn.
#define AI_VEHICLE_SPEED_SCALE (100.0f / 15360.0f)
// One full turn in radians. Commands give angles as a fraction of a turn, which is multiplied by
// this.
#define AI_TWO_PI 6.2831855f
#define AI_FADE_TICKS 60.0f

// The result is tested against a mask, so one AI_IFDoorStateEqual command can accept several
// states at once.
s32 aiDoorStateBit(const DoorRecord *door) {
    switch (door->openstate) {
    case DOORSTATE_STATIONARY:
        // A door at rest is judged by its position alone: one stopped at 0.1 already counts as
        // open, and only 0 or less is closed.
        return door->openPosition <= 0.0f ? AI_DOORSTATE_CLOSED : AI_DOORSTATE_OPEN;
    case DOORSTATE_CLOSING:
        return AI_DOORSTATE_CLOSING;
    default: // opening or waiting to close
        return AI_DOORSTATE_OPENING;
    }
}

// A conditional command: taken jumps to its label, searched forward from the
// command; otherwise the list goes on past it.
static AiStep branch(AiRun *run, bool taken, u8 label) {
    if (!taken) return AI_STEP_ADVANCE;
    // Only the request is stored here. The label and its start must both be in the run before the
    // jump step is returned, because the caller does the search from them.
    run->label = label;
    run->labelFrom = run->offset;
    return AI_STEP_JUMP;
}

// The tagged object when it is in the world (has a prop), else null.
static ObjectRecord *liveObject(u8 tag) {
    ObjectRecord *obj = objFindByTagId(tag);
    // Testing the prop here lets the command helpers use obj->prop without a null test of their
    // own.
    return obj && obj->prop ? obj : nullptr;
}

// Goes by the type of the prop, where setupDoorByTag goes by the type in the setup record. The
// door actions and the lock test use this one.
static DoorRecord *doorByTag(u8 tag) {
    ObjectRecord *obj = liveObject(tag);
    return obj && obj->prop->type == PROP_TYPE_DOOR ? (DoorRecord *)obj : nullptr;
}

// A door only for setup type 1 (the door-state tests look no further).
static DoorRecord *setupDoorByTag(u8 tag) {
    ObjectRecord *obj = liveObject(tag);
    return obj && obj->header.type == PROPDEF_DOOR ? (DoorRecord *)obj : nullptr;
}

// Looks at the direct children only, so an item hanging off one of those children is not found.
// The object must have a prop.
static bool objectHasAttachedItem(ObjectRecord *obj, s32 item) {
    // Children hang off the newest one through prev; the pool bounds the walk.
    s32 guard = 0;
    for (PropRecord *c = obj->prop->child; c && guard < PROP_POOL_SIZE; c = c->prev, guard++)
        if (c->type == PROP_TYPE_WEAPON && c->weapon && ((WeaponObjRecord *)c->weapon)->weaponnum == item)
            return true;
    // Also reached when the guard runs out, so a chain that loops reads as "not attached" instead
    // of hanging the game.
    return false;
}

static void destroyObject(ObjectRecord *obj) {
    // An object that already has a destroyed level is left alone, so a list may repeat the command
    // without damaging it again.
    if (objGetDestroyedLevel(obj) != 0) return;
    // Just enough to destroy it: the damage call multiplies by 250 again.
    const f32 points = (obj->damage - obj->maxdamage + 1.0f) / OBJ_DAMAGE_SCALE;
    // With damage 1000 and maxdamage 250, points is 751 / 250 = 3.004, which the call scales back
    // to 751, one more than the gap of 750. The hit is placed at the object's own position.
    objApplyDamage(obj, points, &obj->prop->pos, ITEM_REMOTEMINE, -1);
}

static void dropObject(ObjectRecord *obj) {
    PropRecord *parent = obj->prop->parent;
    ChrRecord *chr = parent && parent->type == PROP_TYPE_CHR ? chrFromProp(parent) : nullptr;
    // An object that stands free, or hangs off something other than a chr, has no holder to drop
    // it and stays as it is.
    if (!chr) return;
    propobjSetDropped(obj->prop, DROPTYPE_SURRENDER);
    chr->hidden |= CHRHIDDEN_DROP_HELD_ITEMS;
}

static void chrEquipObject(ObjectRecord *obj, ChrRecord *chr) {
    // Tested before anything is detached, so a missing chr leaves the object where it was.
    if (!chr || !chr->prop) return;
    PropRecord *prop = obj->prop;
    // The prop must leave its present place before it gets a new parent: either it comes off its
    // old parent, or it is taken out of the rooms and the list of free-standing props. Otherwise
    // it would be held in two places.
    if (prop->parent) {
        objDetach(prop);
    } else {
        chrpropDeregisterRooms(prop);
        chrpropDelist(prop);
        chrpropDisable(prop);
    }
    // A weapon goes through the equip call first. If that returns false, the weapon is attached to
    // the chr like any other object.
    if (obj->header.type == PROPDEF_COLLECTABLE && chrEquipWeapon((WeaponObjRecord *)obj, chr)) return;
    chrpropReparent(prop, chr->prop);
}

static void moveObject(ObjectRecord *obj, s32 padnum) {
    PadRecord *pad = padFind(padnum);
    if (!pad) return;
    Mtxf mtx;
    const coord3d zero = {{0.0f, 0.0f, 0.0f}};
    // The basis is built from the reversed look direction: a pad that looks along (0, 0, 1) passes
    // (0, 0, -1).
    const coord3d back = {{-pad->look.x, -pad->look.y, -pad->look.z}};
    // The matrix holds rotation only. Its position is zero because the pad's position is handed to
    // objPlaceOnFloor separately.
    matrix_4x4_set_basis_and_position(&mtx, &zero, &back, &pad->up);
    // The scale has to go into the matrix before the placement below uses it; an object without a
    // model has no scale to apply.
    if (obj->model) matrix_scalar_multiply(obj->model->scale, &mtx);
    objPlaceOnFloor(obj, &pad->pos, &mtx, pad->stan, &pad->pos);
    // Must follow the placement, since the rooms depend on where the object now stands.
    setupUpdateObjectRoomPosition(obj);
}

// Sets the state a door would have at the end of its opening move. Being stationary with a
// position above zero is what makes aiDoorStateBit report it as open.
static void openDoorInstantly(DoorRecord *door) {
    door->speed = 0.0f;
    door->openstate = DOORSTATE_STATIONARY;
    door->openedTime = g_GlobalTimer;
    door->openPosition = door->maxFrac;
    // The bounding box, portal and sound calls come after the fields are written, so that they see
    // the door at its full opening.
    doorUpdateBbox(door);
    doorActivatePortal(door);
    doorStopSounds(door);
}

static void changeScreenBank(ObjectRecord *obj, s32 screen, s32 bank) {
    // A single monitor ignores the screen number. A multi monitor has four, and a number outside 0
    // to 3 changes nothing; other object types are skipped.
    if (obj->header.type == PROPDEF_MONITOR) {
        monitorSetImageByNum((MonitorRecord *)((MonitorObjRecord *)obj)->monitor, bank);
    } else if (obj->header.type == PROPDEF_MULTI_MONITOR && screen >= 0 && screen < 4) {
        monitorSetImageByNum((MonitorRecord *)((MultiMonitorObjRecord *)obj)->monitors[screen], bank);
    }
}

static void launchRocket(ObjectRecord *obj) {
    objEnsureProjectile(obj->prop);
    // The object may still lack a projectile after the call above, so both the flag and the
    // pointer are tested before it is used.
    if (!(obj->runtime_bitflags & RUNTIMEBITFLAG_HASPROJECTILE) || !obj->projectile) return;
    Projectile *p = obj->projectile;
    p->flags |= AI_ROCKET_PROJECTILE_FLAGS;
    projectileSetSticky(obj->prop);
    // Starts the projectile's matrix without any rotation. Speed and acceleration below have only
    // a y part, so the launch is straight up.
    matrix_4x4_set_identity(&p->mtx);
    p->speed = {{0.0f, AI_ROCKET_SPEED_Y, 0.0f}};
    p->unk10 = {{0.0f, AI_ROCKET_ACCEL_Y, 0.0f}};
}

static bool objectInRoomWithPad(ObjectRecord *obj, s32 padnum) {
    PadRecord *pad = padFind(padnum);
    // The room is read through the stan of each side; when either has none the answer is false.
    if (!pad || !pad->stan || !obj->prop->stan) return false;
    return obj->prop->stan->room == pad->stan->room;
}

// The flags name what stays on screen. The sight, the ammo display and is_timer_active are
// switched off whatever the flags say.
static void disableControl(s32 flags) {
    gunSetSightVisible(4, 0);
    gunSetGunAmmoVisible(2, 0);
    if (!(flags & AI_KEEP_HUD_MESSAGES)) hudmsgsSetOff(2);
    if (!(flags & AI_KEEP_TEXT_DISPLAY)) jarnviewSetUpperTextDisplayFlag(2);
    if (!(flags & AI_KEEP_COUNTDOWN)) countdownTimerSetVisible(16, 0);
    is_timer_active = 0;
}

// Turns everything back on, including parts that disableControl was told to keep. The first
// arguments (4, 2 and 16) are the same as there and have to stay paired.
static void enableControl(void) {
    gunSetSightVisible(4, 1);
    gunSetGunAmmoVisible(2, 1);
    hudmsgsSetOn(2);
    jarnviewClearUpperTextDisplayFlag(2);
    countdownTimerSetVisible(16, 1);
    is_timer_active = 1;
}

// The cut-scene camera at the camera record a tag points at; nothing when the
// tag or a camera record is missing.
static void cameraSwitch(u8 tagId, s32 look, s32 spare) {
    TagObjectRecord *tag = tagFindById(tagId);
    if (!tag) return;
    const s32 index = tagGetCommandIndex(tag);
    // A negative index means the tag has no usable place in the setup, so no offset may be added
    // to it.
    if (index < 0) return;
    // The offset counts from the tag's own place: a tag at index 40 with offset 3 points at record
    // 43, the number the log below prints.
    PropDefHeaderRecord *rec = setupGetPtrToCommandByIndex(setupIndexAfter(index, tag->OffsetToObj));
    if (!rec) return;
    // Any other record read as a camera would place the eye from unrelated
    // fields (and could read past the file's end).
    if (rec->type != PROPDEF_CAMERAPOS) {
        // One bit for each possible tag, never cleared, so a list that repeats the command every
        // frame logs a bad tag once. Tag 19 uses byte 2, bit 3.
        static u8 logged[256 / 8];
        if (!(logged[tagId >> 3] & (1 << (tagId & 7)))) {
            logged[tagId >> 3] |= (u8)(1 << (tagId & 7));
            portConLogf(
                "qv: ai: CameraSwitch tag %d: setup record %d is type %d, not a camera position - camera "
                "unchanged\n",
                tagId, index + tag->OffsetToObj, rec->type);
        }
        return;
    }
    // Keeps a pointer into the setup data, not a copy, so that data has to stay loaded while this
    // camera is in use.
    gJarnViewCutscene = (CutsceneRecord *)rec;
    // Drops the pad of an earlier AI_CameraLookAtJarnFromPad, which shares the same camera mode
    // and would otherwise still be set.
    g_CameraLookAtJarnPad = nullptr;
    g_CutsceneCamLookMode = look;
    g_CutsceneCamSpare = spare;
    // The mode changes last, when the record and its settings are in place.
    jarnviewSetCameraMode(CAMERAMODE_POSEND);
}

static void cameraOrbit(const u8 *cmd) {
    const AiCameraOrbitPadRecord *r = (const AiCameraOrbitPadRecord *)cmd;
    // With the look-at pad and the cut-scene record both cleared, the orbit values are the only
    // camera source left set in this mode.
    g_CameraLookAtJarnPad = nullptr;
    gJarnViewCutscene = nullptr;
    g_OrbitCamPad = (s32)aiArgU16(r->PAD);
    g_OrbitCamDistance = (f32)aiArgU16(r->LAT_DISTANCE);
    g_OrbitCamHeight = (f32)aiArgS16(r->VERT_DISTANCE);
    g_OrbitCamLookHeight = (f32)aiArgS16(r->Y_POS_OFFSET);
    // The speed is signed, so the orbit can run either way: 16384 gives a quarter turn, about
    // 1.571 radians, and -16384 the same in reverse.
    g_OrbitCamSpeed = (f32)aiArgS16(r->ORBIT_SPEED60) * AI_TWO_PI / 65536.0f;
    // The start angle is unsigned and covers 0 to just under a full turn; 32768 is half a turn,
    // about 3.142.
    g_OrbitCamAngle = (f32)aiArgU16(r->INITIAL_ROTATION) * AI_TWO_PI / 65536.0f;
    jarnviewSetCameraMode(CAMERAMODE_POSEND);
}

static void endLevel(void) {
    // With the toggle at zero the stage ends now. Otherwise the counter is set as a request, and
    // only from zero, so repeating the command does not restart a count under way.
    if (cameraBufferToggle == 0) {
        bossReturnTitleStage();
    } else if (cameraFrameCounter2 == 0) {
        // The camera code ends the stage once the buffers are switched back.
        cameraFrameCounter2 = 1;
    }
}

// Gives 0 when there is no player. As 0 is also a valid height, the caller tests for the player
// itself.
static f32 playerHeight(void) {
    PropRecord *p = g_CurrentPlayer ? getCurrentPlayerProp() : nullptr;
    return p ? p->pos.y : 0.0f;
}

// Sets a channel's target, then applies it at once when no fade is asked for.
static void sfxSetTarget(s32 channel, s32 ticks, s32 volume, const coord3d *pos, ObjectRecord *obj,
                         bool keepVolume) {
    sfxRecord *c = aiSfxChannel(channel);
    if (!c) return;
    // The ticks left drive the fade in audioPlayFromProp2. From volume 0 to 30000 over 60 ticks,
    // with one tick a frame, the first update sends 500 and leaves 59, and the next sends 500 +
    // 29500 / 59 = 1000.
    c->sfxID = ticks;
    // Position and object commands keep the old target, because the update works out a new one
    // from the distance.
    if (!keepVolume) c->Volume = volume;
    // Both sources are overwritten each time. A plain volume command passes null for both, or the
    // next update would replace its volume with one worked out from the old position.
    c->pos = pos;
    c->Obj = obj;
    // With zero ticks the update takes the full target in one step. A fade is left to start with
    // the next frame's update.
    if (ticks == 0) audioPlayFromProp2(channel);
}

// The object commands (tags, doors, monitors); 0 when op is not one of them.
static s32 objectCommand(AiRun *run, const u8 *cmd, AiStep *step) {
    // Byte 1 is the object's tag except in AI_IFKeyDropped and AI_IFItemIsAttachedToObject, where
    // it is an item number.
    const u8 tag = cmd[1];
    ObjectRecord *obj = nullptr;
    AiStep s = AI_STEP_ADVANCE;
    switch (cmd[0]) {
    case AI_IFObjectExists:
        s = branch(run, liveObject(tag) != nullptr, cmd[2]);
        break;
    case AI_IFObjectNotDestroyed:
        obj = liveObject(tag);
        s = branch(run, obj && objIsHealthy(obj), cmd[2]);
        break;
    case AI_IFObjectWasActivated: {
        obj = liveObject(tag);
        const bool was = obj && (obj->runtime_bitflags & RUNTIMEBITFLAG_ACTIVATED);
        // Reading the flag uses it up, so one activation satisfies one test; a second test fails
        // until the object is activated again.
        if (was) obj->runtime_bitflags &= ~RUNTIMEBITFLAG_ACTIVATED;
        s = branch(run, was, cmd[2]);
        break;
    }
    case AI_IFJarnUsedGadgetOnObject: {
        obj = liveObject(tag);
        const bool used = obj && (obj->header.state & PROPSTATE_ACTIVATED);
        // Used up by the test like the activation flag above, but kept in the setup header's
        // state. The cast keeps the inverted mask within that byte.
        if (used) obj->header.state &= (u8)~PROPSTATE_ACTIVATED;
        s = branch(run, used, cmd[2]);
        break;
    }
    case AI_IFJarnCollectedObject:
        obj = liveObject(tag);
        s = branch(run, obj && jarninvHasPropInInv(obj->prop), cmd[2]);
        break;
    case AI_IFKeyDropped:
        s = branch(run, weaponFindThrown(cmd[1]) != nullptr, cmd[2]);
        break;
    case AI_IFItemIsAttachedToObject:
        obj = liveObject(cmd[2]);
        // Here byte 1 is the item and byte 2 the tag, the reverse of what the other object tests
        // would suggest.
        s = branch(run, obj && objectHasAttachedItem(obj, cmd[1]), cmd[3]);
        break;
    case AI_ActivateObject:
        if ((obj = liveObject(tag))) {
            // Doors have their own activation call. Objects and weapons share another, and a prop
            // of any other type ignores the command.
            if (obj->prop->type == PROP_TYPE_DOOR)
                doorActivateWrapper(obj->prop);
            else if (obj->prop->type == PROP_TYPE_OBJ || obj->prop->type == PROP_TYPE_WEAPON)
                propobjInteract(obj->prop);
        }
        break;
    case AI_DestroyObject:
        if ((obj = liveObject(tag))) destroyObject(obj);
        break;
    case AI_DropObject:
        if ((obj = liveObject(tag))) dropObject(obj);
        break;
    case AI_JarnCollectObject:
        // The pickup call runs first and returns the operation that is then carried out on the
        // same prop. Nothing here touches the object afterwards.
        if ((obj = liveObject(tag))) propExecuteTickOperation(obj->prop, propPickupByPlayer(obj->prop, 0));
        break;
    case AI_ChrEquipObject:
        // The chr is looked up relative to the one running the list; chrEquipObject handles a chr
        // that is not found.
        if ((obj = liveObject(tag))) chrEquipObject(obj, chrFindById(run->chr, cmd[2]));
        break;
    case AI_MoveObject:
        if ((obj = liveObject(tag))) moveObject(obj, (s32)aiArgU16(cmd + 2));
        break;
    case AI_SetObjectFlags:
        if ((obj = liveObject(tag))) obj->flags |= aiArgU32(cmd + 2);
        break;
    case AI_UnsetObjectFlags:
        if ((obj = liveObject(tag))) obj->flags &= ~aiArgU32(cmd + 2);
        break;
    case AI_IFObjectFlagsHas: {
        obj = liveObject(tag);
        const u32 bits = aiArgU32(cmd + 2);
        // All the bits must be set: a mask of 6 fails on flags of 2. A mask of 0 passes for any
        // object in the world.
        s = branch(run, obj && (obj->flags & bits) == bits, cmd[6]);
        break;
    }
    case AI_SetObjectFlags2:
        if ((obj = liveObject(tag))) obj->flags2 |= aiArgU32(cmd + 2);
        break;
    case AI_UnsetObjectFlags2:
        if ((obj = liveObject(tag))) obj->flags2 &= ~aiArgU32(cmd + 2);
        break;
    case AI_IFObjectFlags2Has: {
        obj = liveObject(tag);
        const u32 bits = aiArgU32(cmd + 2);
        s = branch(run, obj && (obj->flags2 & bits) == bits, cmd[6]);
        break;
    }
    case AI_IFObjectInRoomWithPad:
        obj = liveObject(tag);
        s = branch(run, obj && objectInRoomWithPad(obj, (s32)aiArgU16(cmd + 2)), cmd[4]);
        break;
    case AI_TvChangeScreenBank:
        if ((obj = liveObject(tag))) changeScreenBank(obj, cmd[2], cmd[3]);
        break;
    case AI_ObjectRocketLaunch:
        if ((obj = liveObject(tag))) launchRocket(obj);
        break;
    case AI_DoorOpen:
        if (DoorRecord *door = doorByTag(tag)) doorActivate(door, DOORSTATE_OPENING);
        break;
    case AI_DoorClose:
        if (DoorRecord *door = doorByTag(tag)) doorActivate(door, DOORSTATE_CLOSING);
        break;
    case AI_DoorOpenInstant:
        if (DoorRecord *door = doorByTag(tag)) openDoorInstantly(door);
        break;
    case AI_IFDoorStateEqual: {
        const DoorRecord *door = setupDoorByTag(tag);
        // Any match is enough, so a mask with the open and opening bits passes in either state.
        s = branch(run, door && (aiDoorStateBit(door) & cmd[2]), cmd[3]);
        break;
    }
    case AI_IFDoorHasBeenOpenedBefore: {
        const DoorRecord *door = setupDoorByTag(tag);
        s = branch(run, door && (door->base.runtime_bitflags & RUNTIMEBITFLAG_BEENOPENED), cmd[2]);
        break;
    }
    case AI_DoorSetLock:
        if (DoorRecord *door = doorByTag(tag)) door->keyflags |= cmd[2];
        break;
    case AI_DoorUnsetLock:
        // The byte is widened before it is inverted, so only the named bits among the low eight
        // are cleared and the higher key flags survive.
        if (DoorRecord *door = doorByTag(tag)) door->keyflags &= ~(u32)cmd[2];
        break;
    case AI_IFDoorLockEqual: {
        const DoorRecord *door = doorByTag(tag);
        // Needs every lock bit in the mask, unlike the door-state test, where one is enough.
        s = branch(run, door && (door->keyflags & cmd[2]) == cmd[2], cmd[3]);
        break;
    }
    default:
        // The step is left untouched, so the command can still be offered to stageCommand.
        return 0;
    }
    *step = s;
    return 1;
}

// The stage, the player, the HUD, cameras, music and sound; 0 when op is not
// one of them.
static s32 stageCommand(AiRun *run, const u8 *cmd, AiStep *step) {
    AiStep s = AI_STEP_ADVANCE;
    player *p = g_CurrentPlayer;
    switch (cmd[0]) {
    // Objectives, stage flags and the stage.
    case AI_SetObjectiveBitfield:
        objectiveregisters1 |= (s32)aiArgU32(cmd + 1);
        break;
    case AI_UnsetObjectiveBitfield:
        objectiveregisters1 &= ~(s32)aiArgU32(cmd + 1);
        break;
    case AI_IFObjectiveBitfieldHas:
        // One matching bit is enough, unlike the object flag tests, which need them all.
        s = branch(run, (objectiveregisters1 & (s32)aiArgU32(cmd + 1)) != 0, cmd[5]);
        break;
    case AI_IFObjectiveNumComplete:
        // The number is checked against the count first, so the status is never asked for an
        // objective the stage does not have.
        s = branch(
            run, cmd[1] < objectiveGetCount() && objectiveGetStatus_WEAK(cmd[1]) == OBJECTIVESTATUS_COMPLETE,
            cmd[2]);
        break;
    case AI_IFObjectiveAllCompleted:
        s = branch(run, objectiveIsAllComplete(), cmd[1]);
        break;
    case AI_IFGameDifficultyLessThan:
        // This test and the next are both strict, so at exactly the given difficulty neither is
        // taken.
        s = branch(run, lvlGetSelectedDifficulty() < cmd[1], cmd[2]);
        break;
    case AI_IFGameDifficultyGreaterThan:
        s = branch(run, lvlGetSelectedDifficulty() > cmd[1], cmd[2]);
        break;
    case AI_IFMissionTimeLessThan:
        s = branch(run, (f32)aiArgU16(cmd + 1) > lvlGetCurrentMultiPlayerSec(), cmd[3]);
        break;
    case AI_IFMissionTimeGreaterThan:
        s = branch(run, lvlGetCurrentMultiPlayerSec() > (f32)aiArgU16(cmd + 1), cmd[3]);
        break;
    case AI_IFSystemPowerTimeLessThan:
        // The argument is multiplied by 60 before the comparison, so 2 is compared as 120; the
        // mission-time tests use theirs unscaled.
        s = branch(run, (f32)aiArgU16(cmd + 1) * 60.0f > lvlGetCurrentMultiPlayerMin(), cmd[3]);
        break;
    case AI_IFSystemPowerTimeGreaterThan:
        s = branch(run, lvlGetCurrentMultiPlayerMin() > (f32)aiArgU16(cmd + 1) * 60.0f, cmd[3]);
        break;
    case AI_IFLevelIdLessThan:
        s = branch(run, bossGetStageNum() < cmd[1], cmd[2]);
        break;
    case AI_IFLevelIdGreaterThan:
        s = branch(run, bossGetStageNum() > cmd[1], cmd[2]);
        break;
    case AI_IfNumberOfActivePlayersLessThan:
        s = branch(run, getPlayerCount() < (s8)cmd[1], cmd[2]);
        break;
    case AI_IFKilledCiviliansGreaterThan:
        s = branch(run, get_civilian_casualties() > cmd[1], cmd[2]);
        break;
    case AI_IFAlarmIsOn:
        s = branch(run, alarmIsActive() != 0, cmd[1]);
        break;
    case AI_IFGasIsLeaking:
        s = branch(run, check_if_toxic_gas_activated() != 0, cmd[1]);
        break;
    case AI_GasLeakAndFadeFog: {
        const coord3d origin = {{0.0f, 0.0f, 0.0f}};
        init_trigger_toxic_gas_effect(&origin);
        break;
    }
    // The player.
    case AI_IFJarnHealthLessThan:
        // The byte stands for a share of full health: 128 is about 0.502 and 255 is 1.0. Health of
        // exactly 1.0 is therefore never below the limit.
        s = branch(run, (f32)cmd[1] / 255.0f > currentPlayerGetHealth(), cmd[2]);
        break;
    case AI_IFJarnHealthGreaterThan:
        s = branch(run, currentPlayerGetHealth() > (f32)cmd[1] / 255.0f, cmd[2]);
        break;
    case AI_IFJarnHasItemEquipped:
        s = branch(
            run, getCurrentPlayerWeaponId(GUNRIGHT) == cmd[1] || getCurrentPlayerWeaponId(GUNLEFT) == cmd[1],
            cmd[2]);
        break;
    case AI_IFJarnItemTotalAmmoLessThan:
        // The amount is read as a signed byte, so the largest limit a list can give is 127.
        s = branch(run, currentPlayerGetAmmoCount((s8)cmd[1]) < (s8)cmd[2], cmd[3]);
        break;
    case AI_IFJarnYPosLessThan:
        // The player is tested here because playerHeight would return 0 without one, and the
        // command could then pass for any positive limit.
        s = branch(run, g_CurrentPlayer && getCurrentPlayerProp() && (f32)aiArgS16(cmd + 1) > playerHeight(),
                   cmd[3]);
        break;
    case AI_IFJarnInTank:
        s = branch(run, isJarnInTank() == 1, cmd[1]);
        break;
    case AI_IFJarnIsDead:
        s = branch(run, p && p->jarndead, cmd[1]);
        break;
    case AI_IFFolderActorIsEqual:
        s = branch(run, fileGetJarnForCurrentFolder() == (s8)cmd[1], cmd[2]);
        break;
    case AI_IFJarnDamageAndPickupsDisabled:
        s = branch(run, g_PlayerInvincible != 0, cmd[1]);
        break;
    case AI_JarnDisableDamageAndPickups:
        g_PlayerInvincible = 1;
        break;
    case AI_JarnHideWeapons:
        remove_item_in_hand(GUNRIGHT);
        remove_item_in_hand(GUNLEFT);
        break;
    case AI_JarnEquipItem:
        currentPlayerEquipWeaponWrapper(GUNRIGHT, (s8)cmd[1]);
        currentPlayerEquipWeaponWrapper(GUNLEFT, ITEM_UNARMED);
        break;
    case AI_JarnEquipItemCinema:
        currentPlayerUnEquipWeaponWrapper(GUNRIGHT, (s8)cmd[1]);
        currentPlayerUnEquipWeaponWrapper(GUNLEFT, ITEM_UNARMED);
        break;
    case AI_JarnSetLockedVelocity:
        // Both bytes are signed, from -128 to 127, so the offset can point either way along x and
        // z; y stays 0.
        g_ForceJarnMoveOffset = {{(f32)(s8)cmd[1], 0.0f, (f32)(s8)cmd[2]}};
        break;
    case AI_JarnDisableControl:
        disableControl(cmd[1]);
        break;
    case AI_JarnEnableControl:
        enableControl();
        break;
    case AI_JarnKilledInAction:
        g_isJarnKIA = 1;
        break;
    case AI_TriggerExplosionsAroundJarn:
        SurroundWithExplosions(0);
        break;
    // The HUD. Texts are shown as they are, never read as a format.
    case AI_TextPrintBottom:
        hudmsgBottomShow(langGet((s32)aiArgU16(cmd + 1)));
        break;
    case AI_TextPrintTop:
        hudmsgTopShow(langGet((s32)aiArgU16(cmd + 1)));
        break;
    case AI_HudCountdownShow:
        countdownTimerSetVisible(1, 1);
        break;
    case AI_HudCountdownHide:
        countdownTimerSetVisible(1, 0);
        break;
    case AI_HudCountdownSet:
        // Turns seconds into ticks at 60 a second: 90 becomes 5400. The two countdown comparisons
        // below scale their arguments the same way.
        countdownTimerSetValue((f32)aiArgU16(cmd + 1) * 60.0f);
        break;
    case AI_HudCountdownStop:
        countdownTimerSetRunning(0);
        break;
    case AI_HudCountdownStart:
        countdownTimerSetRunning(1);
        break;
    case AI_IFHudCountdownIsNotRunning:
        s = branch(run, !countdownTimerIsRunning(), cmd[1]);
        break;
    case AI_IFHudCountdownLessThan:
        s = branch(run, (f32)aiArgU16(cmd + 1) * 60.0f > countdownTimerGetValue(), cmd[3]);
        break;
    case AI_IFHudCountdownGreaterThan:
        s = branch(run, countdownTimerGetValue() > (f32)aiArgU16(cmd + 1) * 60.0f, cmd[3]);
        break;
    // Vehicles and aircraft: the running object only.
    case AI_VehicleStartPath:
        // In a chr list there is no running object of this type, so the command passes without
        // effect.
        if (run->obj && run->obj->header.type == PROPDEF_VEHICHLE) {
            VehichleRecord *v = (VehichleRecord *)run->obj;
            v->path = pathFindById(cmd[1]);
            // A new path begins at its first step; the step reached on the old path has no meaning
            // on the new one.
            v->nextstep = 0;
        }
        break;
    case AI_VehicleSpeed:
        if (run->obj && run->obj->header.type == PROPDEF_VEHICHLE) {
            VehichleRecord *v = (VehichleRecord *)run->obj;
            // An argument of 1536 gives 1536 * 100 / 15360 = 10 units a tick. This is the speed
            // aimed for; the current speed is not changed here.
            v->speedaim = (f32)aiArgU16(cmd + 1) * AI_VEHICLE_SPEED_SCALE;
            v->speedtime60 = (f32)aiArgU16(cmd + 3);
        }
        break;
    case AI_AircraftRotorSpeed:
        if (run->obj && run->obj->header.type == PROPDEF_AIRCRAFT) {
            AircraftRecord *a = (AircraftRecord *)run->obj;
            // 900 is a quarter turn, about 1.571 radians. As with vehicles, only the aim and its
            // time are set.
            a->rotaryspeedaim = (f32)aiArgU16(cmd + 1) * AI_TWO_PI / 3600.0f;
            a->rotaryspeedtime = (f32)aiArgU16(cmd + 3);
        }
        break;
    // Cameras, the screen and the stage's end.
    case AI_IFCameraIsInIntro: {
        const s32 mode = jarnviewGetCameraMode();
        s = branch(run, mode == CAMERAMODE_INTRO || mode == CAMERAMODE_FADESWIRL, cmd[1]);
        break;
    }
    case AI_IFCameraIsInJarnSwirl:
        s = branch(run, jarnviewGetCameraMode() == CAMERAMODE_SWIRL, cmd[1]);
        break;
    case AI_CameraReturnToJarn:
        jarnviewSetCameraMode(CAMERAMODE_FP_NOINPUT);
        break;
    case AI_CameraLookAtJarnFromPad:
        // A pad that is not found leaves both the camera mode and the earlier pad as they were.
        if (PadRecord *pad = padFind((s32)aiArgU16(cmd + 1))) {
            g_CameraLookAtJarnPad = pad;
            jarnviewSetCameraMode(CAMERAMODE_POSEND);
        }
        break;
    case AI_CameraSwitch:
        cameraSwitch(cmd[1], (s32)aiArgU16(cmd + 2), (s32)aiArgU16(cmd + 4));
        break;
    case AI_CameraOrbitPad:
        cameraOrbit(cmd);
        break;
    case AI_ScreenFadeToBlack:
        // Leaving the stage runs its own fade.
        if (stop_time_flag != 2) {
            // The colour call sets where the fade starts, black at zero strength, and the next
            // call moves it to full strength. The fade from black runs the same two steps with the
            // ends swapped.
            currentPlayerSetFadeColour(0, 0, 0, 0.0f);
            currentPlayerSetFadeFrac(AI_FADE_TICKS, 1.0f);
        }
        break;
    case AI_ScreenFadeFromBlack:
        if (stop_time_flag != 2) {
            currentPlayerSetFadeColour(0, 0, 0, 1.0f);
            currentPlayerSetFadeFrac(AI_FADE_TICKS, 0.0f);
        }
        break;
    case AI_IFScreenFadeCompleted:
        // A fade time below zero marks the fade as finished. Without a player the test is not
        // taken.
        s = branch(run, p && p->colourfadetimemax60 < 0.0f, cmd[1]);
        break;
    case AI_HideAllChrs:
        // Only slots with a model are flagged, so empty ones are not marked as hidden. The show
        // command clears the flag in every slot.
        for (s32 i = 0; i < g_NumChrSlots; i++)
            if (g_ChrSlots[i].model) g_ChrSlots[i].chrflags |= CHRFLAG_HIDDEN;
        break;
    case AI_ShowAllChrs:
        for (s32 i = 0; i < g_NumChrSlots; i++)
            g_ChrSlots[i].chrflags &= ~(u32)CHRFLAG_HIDDEN;
        break;
    case AI_SwitchSky:
        fogSwitchToSolosky2(1.0f);
        break;
    case AI_TriggerFadeAndExitLevelOnButtonPress:
        // Raised only from 0, so an exit that is already further along is not set back.
        if (stop_time_flag == 0) stop_time_flag = 1;
        break;
    case AI_CreditsRoll:
        credits_state = 1;
        break;
    case AI_IFCreditsHasCompleted:
        // AI_CreditsRoll sets the state to 1; this test waits for it to reach 2.
        s = branch(run, credits_state == 2, cmd[1]);
        break;
    case AI_EndLevel:
        endLevel();
        break;
    // Music.
    case AI_MusicPlaySlot:
        musicPlaySlot((s8)cmd[1], cmd[2], cmd[3]);
        break;
    case AI_MusicStopSlot:
        musicStopSlot((s8)cmd[1]);
        break;
    // The sound channels.
    case AI_SfxPlay:
        audioPlayFromProp(cmd[3], (s32)aiArgU16(cmd + 1));
        break;
    case AI_SfxEmitFromObject:
        // Looks the object up without asking for a prop. The channel's update tests the prop each
        // time and keeps the present target volume while there is none.
        if (ObjectRecord *obj = objFindByTagId(cmd[2]))
            sfxSetTarget(cmd[1], (s32)aiArgU16(cmd + 3), 0, nullptr, obj, true);
        break;
    case AI_SfxEmitFromPad:
        // The channel keeps a pointer to the pad's position, so the pad must stay in memory for as
        // long as the channel uses it.
        if (PadRecord *pad = padFind((s32)aiArgU16(cmd + 2)))
            sfxSetTarget(cmd[1], (s32)aiArgU16(cmd + 4), 0, &pad->pos, nullptr, true);
        break;
    case AI_SfxSetChannelVolume:
        sfxSetTarget(cmd[1], (s32)aiArgU16(cmd + 4), aiArgS16(cmd + 2), nullptr, nullptr, false);
        break;
    case AI_SfxFadeChannelVolume:
        // The distance becomes a volume once, here. With no position stored, later updates neither
        // recompute it nor pan the sound.
        sfxSetTarget(cmd[1], (s32)aiArgU16(cmd + 4), objSndVolumeForDistance((f32)aiArgU16(cmd + 2)), nullptr,
                     nullptr, false);
        break;
    case AI_SfxStopChannel:
        // The channel record is not reset here; its next update clears the state and volume once
        // the sound no longer plays.
        if (sfxRecord *c = aiSfxChannel(cmd[1])) sndDeactivate(c->state);
        break;
    case AI_IFSfxChannelVolumeLessThan: {
        const sfxRecord *c = aiSfxChannel(cmd[1]);
        // Tests the volume last sent, not the target, so a list can wait for a fade to pass a
        // level. A channel number out of range never passes.
        s = branch(run, c && c->Volume2 < aiArgS16(cmd + 2), cmd[4]);
        break;
    }
    default:
        return 0;
    }
    *step = s;
    return 1;
}

s32 aiWorldCommand(AiRun *run, const u8 *cmd, AiStep *step) {
    if (!run || !cmd || !step) return 0;
    // The second group is tried only when the first returns 0. A result of 0 means neither knew
    // the command, and the step has not been written.
    return objectCommand(run, cmd, step) || stageCommand(run, cmd, step);
}
