// The AI interpreter's chr commands: flow, random numbers, self's actions and
// tests, perception, movement, combat, self's settings and flags, other
// chrs, the timer, and new chrs, weapons and hats. Arguments are read from
// the list's big-endian bytes as the commands run (aiArgU16 and friends).
#include "game/chr/ai.h"

#include "game/chr/chrattack.h"
#include "game/chr/aiexec.h"
#include "game/chr/ailist.h"
#include "game/chr/chr.h"
#include "game/chr/chraction.h"
#include "game/chr/chrbody.h"
#include "game/chr/chrdamage.h"
#include "game/chr/chrreact.h"
#include "game/chr/chrsight.h"
#include "game/chr/chrsteer.h"
#include "game/chr/chrtravel.h"
#include "game/chr/pads.h"
#include "game/level/bg.h"
#include "game/level/stan.h"
#include "game/model/anim.h"
#include "game/model/animtable.h"
#include "game/model/modelinst.h"
#include "game/player/cheat.h"
#include "game/player/items.h"
#include "game/player/player.h"
#include "game/prop/alarm.h"
#include "game/prop/objdamage.h"
#include "game/prop/objfree.h"
#include "game/prop/initobjects.h"
#include "game/prop/prop.h"
#include "game/prop/propcoll.h"
#include "game/prop/setup.h"
#include "game/prop/weaponobj.h"
#include "port_settings.h"
#include "random.h"

#include <math.h>
#include <stdio.h>

// A command's angle byte is 1/256 of a turn; its distances are decimetres.
#define AI_ANGLE_UNIT (6.2831855f / 256.0f)
// A command distance of 25 becomes 250.0f before it is compared. The operands are unsigned 16-bit,
// so the longest distance a list can name is 65535 decimetres.
#define AI_DISTANCE_UNIT 10.0f
// START and END of AI_PlayAnimation: 0xFFFF asks for frame 0 and the end.
#define AI_ANIM_FRAME_NONE 0xFFFF
// An aircraft's list cannot choose the speed: its bytes supply the animation, the two frames and
// the merge value, and this constant fills in the rest.
#define AI_AIRCRAFT_ANIM_SPEED 0.5f
// A grenade the AI hands over is held until thrown.
#define AI_GRENADE_MODEL 196
// A dropped item lies this long before it may go.
#define AI_DROP_TIMER 180
#ifndef ATTACKTYPE_DONTTURN
// The fallback has to be the same bit that the attack code stores in attacktype, because
// AI_IFImFiringAndLockedForward tests the stored value against it.
#define ATTACKTYPE_DONTTURN 0x40 // an attack that keeps its facing
#endif
// Chrs that saw the player recently beyond which no more give chase.
#define AI_CHASERS_MAX 9

namespace {

// A conditional command: jump to its label when taken, else go on.
void branch(AiRun *run, AiStep *step, bool taken, u8 label) {
    if (taken) {
        // Nothing moves here. The label and the place to look from are left in run for the loop to
        // act on when it sees AI_STEP_JUMP. The search place defaults to the running command's own
        // offset; AI_GotoFirst overwrites it with 0 afterwards.
        run->label = label;
        run->labelFrom = run->offset;
        *step = AI_STEP_JUMP;
    } else {
        *step = AI_STEP_ADVANCE;
    }
}

// A chr keeps its random byte in its own record, an object's run uses objRandom. AI_SetNewRandom
// writes through this pointer and the two random tests read through it, so a list that tests
// without drawing first compares against the value left from before.
u8 *randomByte(AiRun *run) {
    return run->chr ? &run->chr->random : &run->objRandom;
}

// Costs one test when the AI lines are off. An object's run has no chr number and prints -1, and
// an id that finds no list is marked NULL in the line.
void dbgSetList(AiRun *run, const char *who, s32 id, const u8 *list) {
    if (!portAiDbg()) return;
    const s32 num = run->chr ? run->chr->chrnum : -1;
    printf("qv: ai: chr %d SetChrAiList(%s) id=%d -> %p%s\n", num, who, id, (const void *)list,
           list ? "" : "  NULL");
    // Flushed at once, so the line is out even if the list being switched to brings the program
    // down.
    fflush(stdout);
}

// Gives the slot itself, not its value, so that AI_SetReturnAiList can write it and AI_Return read
// it. An object that is not a vehicle is taken to be an aircraft without a further test: run->obj
// has to be one of the two, or the cast reaches into the wrong record.
s16 *returnList(AiRun *run) {
    if (run->chr) return &run->chr->aireturnlist;
    ObjectRecord *o = run->obj;
    return o->header.type == PROPDEF_VEHICHLE ? &((VehichleRecord *)o)->ai.aireturnlist
                                              : &((AircraftRecord *)o)->ai.aireturnlist;
}

// Takes null, so the result of chrFindById can be passed straight in. It guards the commands that
// need a position or a body rather than just the record.
bool hasProp(const ChrRecord *c) {
    return c && c->prop;
}

// The item number in a hand, or -1 for an empty hand or a prop without a weapon record, so callers
// can compare the result without testing the prop first.
s32 heldItem(PropRecord *prop) {
    return prop && prop->weapon ? ((WeaponObjRecord *)prop->weapon)->weaponnum : -1;
}

// The aircraft's model plays animation anim of the aircraft table; numbers
// outside it, and places without an animation, are ignored.
void aircraftPlayAnimation(ObjectRecord *obj, const u8 *a) {
    // Byte 6 is not read here, though AI_PlayAnimation passes it on for a chr. The merge value
    // sits in byte 7 in both cases.
    const u32 anim = aiArgU16(a), start = aiArgU16(a + 2), end = aiArgU16(a + 4);
    const u8 merge = a[7];
    // The number is unsigned, so this one upper bound is enough, and it has to come before the
    // table is indexed.
    if (!obj->model || anim >= ANIMTABLE_LIST2_ENTRIES) return;
    // The table holds 32-bit addresses, widened to a pointer below. Both the zero entry and the
    // no-animation marker must be turned away before that cast.
    const u32 entry = animation_table_ptrs2[anim];
    if (entry == 0 || entry == ANIMTABLE_NO_ANIMATION) return;
    modelSetAnimation(obj->model, (ModelAnimation *)(uintptr_t)entry, 0,
                      start == AI_ANIM_FRAME_NONE ? 0.0f : (f32)start, AI_AIRCRAFT_ANIM_SPEED, (f32)merge);
    // With 0xFFFF the end frame stays as modelSetAnimation left it.
    if (end != AI_ANIM_FRAME_NONE) modelSetAnimEndFrame(obj->model, (f32)end);
}

// The object standing at a pad: the first object of the setup placed there.
ObjectRecord *objectAtPad(s32 pad) {
    // Without this a negative pad would match any object whose own pad field holds the same
    // negative value.
    if (pad < 0) return nullptr;
    // The loop has no bound of its own: it relies on the setup returning null past its last
    // record.
    for (s32 i = 0;; i++) {
        PropDefHeaderRecord *rec = setupGetPtrToCommandByIndex(i);
        if (!rec) return nullptr;
        // The type is tested before the cast, because the pad and prop fields read below belong to
        // object records and other setup records are laid out differently.
        if (!setupTypeIsObject(rec->type)) continue;
        ObjectRecord *obj = (ObjectRecord *)rec;
        // A record at the right pad but without a prop is passed over, and the search goes on: a
        // later object with the same pad can still be the answer.
        if (obj->pad == pad && obj->prop) return obj;
    }
}

// Commands an object's list may run: the flow commands, AI_PRINT, the random
// numbers, the alarm switches, commands that name other chrs by number, and
// (aircraft) AI_PlayAnimation and AI_SetMyPadPreset; the rest act on self's
// chr.
constexpr bool objectMayRun(s32 op) {
    // Each opcode listed here has its case in flowCommand, which copes with a null self. One added
    // here but handled in selfCommand would not run for an object, since aiChrCommand stops before
    // selfCommand when there is no chr.
    switch (op) {
    case AI_GotoNext:
    case AI_GotoFirst:
    case AI_Label:
    case AI_Yield:
    case AI_EndList:
    case AI_SetChrAiList:
    case AI_SetReturnAiList:
    case AI_Return:
    case AI_PRINT:
    case AI_SetNewRandom:
    case AI_IFRandomLessThan:
    case AI_IFRandomGreaterThan:
    case AI_AlarmOn:
    case AI_AlarmOff:
    case AI_HitChrWithItem:
    case AI_ChrHitChr:
    case AI_ChrRemoveInstant:
    case AI_IFChrDyingOrDead:
    case AI_IFChrDoesNotExist:
    case AI_IFChrDistanceToPadLessThanDecimeter:
    case AI_IFChrDistanceToPadGreaterThanDecimeter:
    case AI_IFChrInRoomWithPad:
    case AI_ChrDropAllConcealedItems:
    case AI_ChrDropAllHeldItems:
    case AI_IFChrHealthLessThan:
    case AI_IFChrHealthGreaterThan:
    case AI_IFChrWasDamagedSinceLastCheck:
    case AI_IFChrWasShotSinceLastCheck:
    case AI_SetChrBitfield:
    case AI_UnsetChrBitfield:
    case AI_IFChrBitfieldHas:
    case AI_SetChrchrflags:
    case AI_UnsetChrchrflags:
    case AI_IFChrchrflagsHas:
    case AI_SetChrChrPreset:
    case AI_SetChrPadPreset:
    case AI_TRYTeleportingChrToPad:
    case AI_ChrRemoveItemInHand:
    case AI_TRYSpawningChrNextToChr:
    case AI_TRYCloningChr:
        return true;
    // Both pass for every kind of object at this point. The test for PROPDEF_AIRCRAFT is made in
    // flowCommand when the command runs.
    case AI_PlayAnimation:
    case AI_SetMyPadPreset:
        return true; // a vehicle ignores both
    default:
        return false;
    }
}

// Every opcode the chr table handles.
constexpr u8 kChrOps[] = {
    0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,  15,  16,  17,  18,
    19,  20,  21,  22,  23,  24,  25,  26,  27,  28,  29,  30,  31,  32,  33,  34,  35,  36,  37,
    38,  39,  40,  41,  42,  43,  44,  45,  46,  47,  48,  49,  50,  51,  52,  53,  54,  57,  58,
    59,  60,  61,  62,  63,  64,  65,  66,  67,  68,  69,  70,  71,  72,  73,  74,  75,  76,  77,
    78,  79,  80,  81,  82,  83,  84,  85,  97,  98,  110, 111, 120, 121, 122, 123, 124, 125, 126,
    129, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139, 140, 141, 142, 143, 144, 145, 146, 147,
    148, 149, 150, 151, 152, 153, 157, 158, 159, 160, 161, 162, 169, 170, 171, 172, 173, 174, 175,
    176, 177, 178, 179, 180, 189, 190, 191, 192, 193, 217, 224, 231, 232, 248, 250,
};

// The array is wrapped in a struct because a C++ function cannot return a bare array, and
// makeNeedsChr has to return the finished table by value.
struct NeedsChr {
    bool op[AI_CMD_COUNT];
};
// Built at compile time from kChrOps and objectMayRun. Every flag starts false, so an opcode
// missing from kChrOps is not reported as a chr command. An opcode in the list that is not below
// AI_CMD_COUNT would index past the array and stop the build.
constexpr NeedsChr makeNeedsChr() {
    NeedsChr t{};
    for (u8 c : kChrOps)
        t.op[c] = !objectMayRun(c);
    return t;
}
// The chr commands an object's list cannot run.
constexpr NeedsChr kNeedsChr = makeNeedsChr();

} // namespace

// ---- what the commands do, by their own names ----

s32 chrIsNotDeadOrShot(ChrRecord *chr) {
    // The gate in front of most actions: selfCommand works out its free value from it, and the
    // chase, alarm and grenade functions ask it themselves. The chr must not be null. States not
    // named here count as free, so a new action type is allowed to be interrupted unless it is
    // added above the default.
    switch (chr->actiontype) {
    case ACT_DIE:
    case ACT_DEAD:
    case ACT_PREARGH:
        return 0;
    case ACT_ARGH:
        return (chr->chrflags & CHRFLAG_00000200) != 0;
    default:
        return 1;
    }
}

// The range is checked before the index. False has two meanings: an object may run the command, or
// the opcode does not belong to the chr table at all.
s32 aiCommandNeedsChr(s32 op) {
    return op >= 0 && op < AI_CMD_COUNT && kNeedsChr.op[op];
}

// True for a chr with nothing left to finish: standing and settled, at the end of an animation, or
// on patrol. Every other action, walking to a pad included, counts as busy.
s32 chrHasStoppedOrPatroling(ChrRecord *chr) {
    switch (chr->actiontype) {
    case ACT_STAND:
        // Both fields must be clear: a chr in ACT_STAND with prestand or reaim still set does not
        // count as stopped yet.
        return !chr->act_stand.prestand && !chr->act_stand.reaim;
    case ACT_ANIM: {
        // With playSfx set the chr counts as stopped at once, whatever frame the animation has
        // reached.
        if (chr->act_anim.playSfx) return 1;
        const Model *m = chr->model;
        // The direction decides which end counts. At speed 0.5 with end frame 40, frame 39.5 is
        // still playing and frame 40 is done; at speed -0.5 the animation is done when it gets
        // down to frame 0.
        return modelGetAnimSpeed(m) >= 0.0f ? modelGetAnimFrame(m) >= modelGetAnimEndFrame(m)
                                            : modelGetAnimFrame(m) <= 0.0f;
    }
    case ACT_PATROL:
        return 1;
    default:
        return 0;
    }
}

// Makes no test of the chr's state. AI_Stop checks that the chr is free to act before calling, and
// another caller has to do the same if it wants that rule.
void chraiStopAnimation(ChrRecord *chr) {
    chrlvKneelOrStandCheckWall(chr);
}

void chrTrySurrender(ChrRecord *chr) {
    // A list that loops over AI_Surrender would otherwise start the weapon throw again on each
    // pass.
    if (chr->actiontype == ACT_SURRENDER) return;
    chrlvActorThrowWeaponSurrender(chr);
}

// Not held back by chrIsNotDeadOrShot: AI_RemoveMe calls this for a chr that is reacting to a hit
// or already dying as well.
void chrFadeOut(ChrRecord *chr) {
    // Repeating the command must not put the fade counter back to its starting value, or the fade
    // would begin again each time.
    if (chr->actiontype == ACT_DEAD) return;
    chrStopFiring(chr);
    chr->act_dead.allowfade = -1; // the fade counter starts on entry
    chr->actiontype = ACT_DEAD;
    chr->sleep = 0;
}

// The limit is tested with greater-than: with 9 chrs counted a chase may still start, with 10 it
// is refused. The return value is what the route planner reports, so 0 also covers a route that
// could not be plotted.
s32 chrGoToJarn(ChrRecord *chr, s32 speed) {
    if (!chrIsNotDeadOrShot(chr) || g_SeenJarnRecentlyGuardCount > AI_CHASERS_MAX) return 0;
    PropRecord *player = getCurrentPlayerProp();
    if (!player) return 0;
    // The planner is handed a pointer to a copy, so nothing it does through that pointer can move
    // the player.
    coord3d pos = player->pos;
    return plot_course_for_actor(chr, &pos, player->stan, speed);
}

s32 chrGoToChr(ChrRecord *chr, s32 id, s32 speed) {
    // The limit counts chrs that saw the player, yet it also holds back a chr that wants to reach
    // another chr.
    if (!chrIsNotDeadOrShot(chr) || g_SeenJarnRecentlyGuardCount > AI_CHASERS_MAX) return 0;
    ChrRecord *other = chrFindById(chr, id);
    if (!other || !other->model || !other->prop) return 0;
    coord3d pos = other->prop->pos;
    return plot_course_for_actor(chr, &pos, other->prop->stan, speed);
}

// Tests run from cheapest to dearest: state first, then the walk through the setup for the object,
// then its health. A result of 1 means the pressing has begun; the alarm itself is not switched on
// by this function.
s32 chrTryStartAlarm(ChrRecord *chr, s32 pad) {
    if (!chrIsNotDeadOrShot(chr)) return 0;
    ObjectRecord *obj = objectAtPad(chrResolvePadId(chr, pad));
    if (!obj || !objIsHealthy(obj)) return 0;
    chrStartAlarmChooseAnimation(chr);
    return 1;
}

// Chance, then distance and state, then a grenade already held, then a new one. With grenadeprob
// 51 the remainders 0 to 50 pass, 51 of 255, or one try in five. The random number is drawn before
// the other tests, so even a refused try moves the generator on.
s32 actor_draws_throws_grenade_at_player_if_possible(ChrRecord *chr) {
    // 1. A remainder modulo 255 is at most 254: 255 always passes, 0 never.
    if (!(randomGetNext() % 255 < chr->grenadeprob)) return 0;
    // 2.
    if (chrGetDistanceToJarn(chr) < 10.0f || !chrIsNotDeadOrShot(chr)) return 0;
    PropRecord *target = getCurrentPlayerProp();
    PropRecord *right = chrGetEquippedWeaponProp(chr, 0);
    PropRecord *left = chrGetEquippedWeaponProp(chr, 1);
    // 3.
    if (heldItem(right) == ITEM_GRENADE) {
        // The third argument is the hand, 0 for right and 1 for left. The fourth is 0 for a
        // grenade that was already held and 1 for one handed over just now.
        chrlvThrowGrenade(chr, target, 0, 0);
        return 1;
    }
    // 4.
    if (heldItem(left) == ITEM_GRENADE) {
        chrlvThrowGrenade(chr, target, 1, 0);
        return 1;
    }
    // Nothing is put away to make room: a chr with both hands full does not throw.
    if (left && right) return 0;
    // 5. A new grenade in the free hand.
    const bool rightBusy = right != nullptr;
    // The right hand is preferred. With a rifle in the right hand and nothing in the left, the
    // grenade is made with the left-hand flag and thrown with hand 1.
    PropRecord *g =
        chrGiveWeapon(chr, AI_GRENADE_MODEL, ITEM_GRENADE, rightBusy ? PROPFLAG_WEAPON_LEFTHANDED : 0);
    // Giving the weapon can fail, and then no throw has been started, so the list's jump is not
    // taken.
    if (!g || !g->weapon) return 0;
    g->weapon->runtime_bitflags |= CHR_GRENADE_HELD_BIT;
    chrlvThrowGrenade(chr, target, rightBusy ? 1 : 0, 1);
    return 1;
}

// Creates a new item instead of taking one from the chr's hands, hangs it on the chr's prop and
// marks it as dropped. It does not ask whether the chr is free to act, so a dying chr can drop an
// item too.
s32 chrDropItem(ChrRecord *chr, s32 model, s32 item) {
    if (!chr->prop) return 0;
    ObjectRecord *obj = create_new_item_instance_of_model(model, item);
    if (!obj || !obj->prop) return 0;
    // The extra scale is fixed point with 256 as 1: a value of 384 enlarges the model by 1.5 and
    // 128 halves it. It multiplies the scale the model already has, so it must be applied once per
    // item.
    if (Model *m = obj->model) modelSetScale(m, m->scale * obj->header.extrascale / 256.0f);
    // The item becomes a child of the chr's prop before it is marked as dropped, so that the drop
    // starts from the chr.
    chrpropReparent(obj->prop, chr->prop);
    ((WeaponObjRecord *)obj)->timer = AI_DROP_TIMER;
    propobjSetDropped(obj->prop, DROPTYPE_DEFAULT);
    chr->hidden |= CHRHIDDEN_DROP_HELD_ITEMS;
    return 1;
}

// Both the id and the pad are looked up from self's side, so self's own presets apply and not
// those of the chr being moved. Nothing is written to that chr's position until the spot has been
// accepted, so a refusal leaves it where it stood.
s32 chrTryTeleportToPad(ChrRecord *self, s32 id, s32 pad) {
    ChrRecord *chr = chrFindById(self, id);
    if (!chr || !chr->prop) return 0;
    PadRecord *p = chrFindPad(self, pad);
    if (!p) return 0;
    // The angle is measured from the z axis: a look vector along +z gives 0 and one along +x gives
    // a quarter turn, about 1.571.
    const f32 facing = atan2f(p->look.x, p->look.z);
    // Working copies: the spawn test may shift the position and tile it is given, and the pad must
    // stay as it is for its next user.
    coord3d pos = p->pos;
    StandTile *tile = p->stan;
    PropRecord *prop = chr->prop;
    // The chr's own collision would otherwise count against the spot when it already stands near
    // the pad. Each way out below this line has to switch it on again.
    propSetCollisionEnabled(prop, 0);
    if (!tile || !chrAdjustPosForSpawn(&pos, &tile, facing, 1)) {
        propSetCollisionEnabled(prop, 1);
        return 0;
    }
    // Position and tile are written as a pair, because the tile has to be the one under the
    // position.
    prop->pos = pos;
    prop->stan = tile;
    chr->chrflags |= CHRFLAG_INIT; // its floor height is taken again
    if (chr->model) {
        // The model's root carries its own angle and offset. Without these two calls the body
        // would still be placed where it was before.
        setsubroty(chr->model, facing);
        setsuboffset(chr->model, &pos);
    }
    // Has to follow the new position and tile, from which the rooms are worked out.
    chrDetectRooms(chr);
    // The player keeps a second copy of tile and position for its own collision. If it were left
    // alone, the player's movement would carry on from the old place.
    if (g_CurrentPlayer && prop == getCurrentPlayerProp()) {
        g_CurrentPlayer->collision_info.current_tile_ptr = tile;
        g_CurrentPlayer->collision_info.collision_position = pos;
    }
    propSetCollisionEnabled(prop, 1);
    return 1;
}

// The source must exist and carry CHRFLAG_CLONE. Once the body is spawned the result is 1, whether
// or not the guns and hat could be copied.
s32 chrTryClone(ChrRecord *self, s32 id, s32 listid) {
    ChrRecord *src = chrFindById(self, id);
    if (!src || !(src->chrflags & CHRFLAG_CLONE)) return 0;
    PropRecord *made =
        chrSpawnAtChr(nullptr, src->bodynum, -1, src->chrnum, (AIRecord *)ailistFindById(listid), 0);
    ChrRecord *clone = made ? made->chr : nullptr;
    if (!clone) return 0;
    // A source numbered 12 gives a clone numbered 10012. If that number is taken, by an earlier
    // clone for instance, the new one keeps the number it was spawned with, so two chrs do not end
    // up sharing one.
    const s32 number = src->chrnum + 10000;
    if (!chrFindByLiteralId(number)) clone->chrnum = (s16)number;
    // Copies of the source's guns, the same model and item.
    PropRecord *copies[2] = {};
    // Index 0 is the right hand and 1 the left. An empty hand leaves null in both arrays, which
    // the pairing test below relies on.
    WeaponObjRecord *guns[2] = {};
    for (s32 hand = 0; hand < 2; hand++) {
        PropRecord *gun = chrGetEquippedWeaponProp(src, hand);
        if (!gun || !gun->weapon) continue;
        guns[hand] = (WeaponObjRecord *)gun->weapon;
        copies[hand] =
            something_with_generating_object(clone, guns[hand]->base.obj, guns[hand]->weaponnum,
                                             hand ? PROPFLAG_WEAPON_LEFTHANDED : 0, nullptr, nullptr);
    }
    // The copies are linked as a pair when the source's two guns point at each other and both
    // copies were made. A source holding two unlinked guns gives a clone with two separate guns.
    if (guns[0] && guns[1] && guns[0]->dualweapon == &guns[1]->base &&
        guns[1]->dualweapon == &guns[0]->base && copies[0] && copies[1] && copies[0]->weapon &&
        copies[1]->weapon)
        propweaponSetDual((WeaponObjRecord *)copies[1]->weapon, (WeaponObjRecord *)copies[0]->weapon);
    // Only a hat still worn is copied: one shot off the head is no longer the character's.
    if (PropRecord *hat = src->handle_positiondata_hat)
        if (hat->obj) hatCreateForChr(clone, hat->obj->obj, 0);
    return 1;
}

// Needs both a prop and a model on the chr, and returns null when either is missing or the weapon
// cannot be given.
PropRecord *chrTryGiveItem(ChrRecord *chr, s32 model, s32 item, u32 flags) {
    if (!chr->prop || !chr->model) return nullptr;
    // These ranges are the items the rocket cheat applies to, ends included: 23 and 29 are
    // covered, while 24 and 28 are given as asked.
    const bool gun = (item >= 2 && item <= 23) || (item >= 29 && item <= 31);
    if (gun && cheatIsActive(CHEAT_ENEMY_ROCKETS)) {
        PropRecord *launcher = chrGiveWeapon(chr, MODEL_ROCKETLAUNCHER, ITEM_ROCKETLAUNCH, flags);
        // With the setting on, the launcher is the whole answer, null included. With it off, the
        // call below still gives the requested item, and that prop is the one returned.
        if (portTrueEnemyRocketsEnabled()) return launcher;
    }
    return chrGiveWeapon(chr, model, item, flags);
}

// ---- the table ----

namespace {

// There is no shooter, so the hit has no direction and a zero vector is passed. The second byte is
// read as signed: 0xFF arrives as -1.
void hitChrWithItem(ChrRecord *self, const u8 *a) {
    ChrRecord *chr = chrFindById(self, a[0]);
    if (!hasProp(chr)) return;
    const coord3d zero = {{0.0f, 0.0f, 0.0f}};
    handles_shot_actors(chr, (s8)a[1], &zero, a[2], 0);
}

// Applies the hit directly: neither aim nor line of sight is tested. Both chrs need a prop,
// because the direction comes from their two positions.
void chrHitChr(ChrRecord *self, const u8 *a) {
    ChrRecord *shooter = chrFindById(self, a[0]);
    ChrRecord *target = chrFindById(self, a[1]);
    if (!hasProp(shooter) || !hasProp(target)) return;
    // The right hand's gun is used when there is one, the left hand's otherwise. An unarmed
    // shooter causes no hit.
    PropRecord *gun = chrGetEquippedWeaponPropWithCheck(shooter, 0);
    if (!gun) gun = chrGetEquippedWeaponPropWithCheck(shooter, 1);
    if (!gun) return;
    coord3d dir = {{target->prop->pos.x - shooter->prop->pos.x, target->prop->pos.y - shooter->prop->pos.y,
                    target->prop->pos.z - shooter->prop->pos.z}};
    const f32 len = sqrtf(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
    // Two chrs at the same spot give length 0, and the direction then stays zero instead of being
    // divided by it. An offset of (30, 0, 40) has length 50 and becomes (0.6, 0, 0.8).
    if (len > 0.0f) {
        dir.x /= len;
        dir.y /= len;
        dir.z /= len;
    }
    handles_shot_actors(target, (s8)a[2], &dir, heldItem(gun), 0);
}

// The request flag is set when a hand holds something, so an empty-handed chr is left unmarked.
void dropAllHeld(ChrRecord *chr) {
    for (s32 hand = 0; hand < 2; hand++) {
        PropRecord *w = chrGetEquippedWeaponProp(chr, hand);
        if (!w) continue;
        propobjSetDropped(w, DROPTYPE_DEFAULT);
        chr->hidden |= CHRHIDDEN_DROP_HELD_ITEMS;
    }
}

// Damage counts up towards maxdamage: with a maximum of 4.0 and damage of 1.5 this is 2.5. It goes
// below zero once the damage exceeds the maximum.
f32 health(const ChrRecord *chr) {
    return chr->maxdamage - chr->damage;
}

// A chr or pad without a tile has no room to ask about and counts as not drawn.
bool roomDrawn(StandTile *tile) {
    return tile && getROOMID_isRendered(getTileRoom(tile));
}

// Flow and the commands an object may run too (self may be null).
bool flowCommand(AiRun *run, const u8 *cmd, AiStep *step) {
    // Self is null when an object's list runs, so each case either passes it on to a lookup or
    // tests it first. The step is preset to go on, and cases that jump, yield, end or switch
    // overwrite it. The arguments start one byte after the opcode.
    ChrRecord *self = run->chr;
    const u8 *a = cmd + 1;
    *step = AI_STEP_ADVANCE;
    switch (cmd[0]) {
    case AI_GotoNext:
        branch(run, step, true, a[0]);
        return true;
    case AI_GotoFirst:
        branch(run, step, true, a[0]);
        // Must come after branch, which stores the current offset. With 0 the label is looked for
        // from the top of the list, which is how a list loops back.
        run->labelFrom = 0;
        return true;
    case AI_Label:
        return true;
    case AI_Yield:
        *step = AI_STEP_YIELD;
        return true;
    case AI_EndList:
        *step = AI_STEP_END;
        return true;
    case AI_SetChrAiList: {
        const s32 id = (s32)aiArgU16(a + 1);
        u8 *list = ailistFindById(id);
        // 253 means self. The list being run is replaced through switchTo, so the run loop can
        // move over to it; this form works for an object's list as well.
        if (a[0] == 253) {
            dbgSetList(run, "SELF", id, list);
            run->switchTo = list;
            *step = AI_STEP_SWITCH;
            return true;
        }
        char who[24];
        // Without a chr there is nothing to resolve the number against, so the raw byte is
        // printed.
        snprintf(who, sizeof who, "chr %d", self ? chrResolveId(self, a[0]) : a[0]);
        dbgSetList(run, who, id, list);
        // A number that finds no chr is ignored. The offset is cleared together with the list,
        // because an offset into the old list could land in the middle of a command in the new
        // one.
        if (ChrRecord *chr = chrFindById(self, a[0])) {
            chr->ailist = (AIRecord *)list;
            chr->aioffset = 0;
            chr->sleep = 0; // runs its new list at its next update
        }
        return true;
    }
    case AI_SetReturnAiList:
        *returnList(run) = (s16)aiArgU16(a);
        return true;
    case AI_Return: {
        // One slot and no stack: a list that sets a return id of its own overwrites the one it was
        // entered with, so returns do not nest.
        const s32 id = *returnList(run);
        u8 *list = ailistFindById(id);
        if (self && portAiDbg()) {
            printf("qv: ai: chr %d Return id=%d -> %p%s\n", self->chrnum, id, (void *)list,
                   list ? "" : "  NULL");
            fflush(stdout);
        }
        run->switchTo = list;
        *step = AI_STEP_SWITCH;
        return true;
    }
    case AI_PRINT:
        if (portAiDbg()) {
            // The list's text is printed, never used as a format.
            printf("qv: ai: chr %d PRINT %s\n", self ? self->chrnum : -1, (const char *)a);
            fflush(stdout);
        }
        return true;
    case AI_SetNewRandom:
        *randomByte(run) = (u8)(randomGetNext() & 0xFF);
        return true;
    case AI_IFRandomLessThan:
        // Both tests are strict. With an argument of 128 the less-than test is taken for 0 to 127
        // and the greater-than test for 129 to 255; a byte of exactly 128 takes neither.
        branch(run, step, *randomByte(run) < a[0], a[1]);
        return true;
    case AI_IFRandomGreaterThan:
        branch(run, step, *randomByte(run) > a[0], a[1]);
        return true;
    case AI_AlarmOn:
        alarmActivate();
        return true;
    case AI_AlarmOff:
        alarmDeactivate();
        return true;
    case AI_PlayAnimation:
        // A chr that is not free to act skips the animation and its list goes on. The end frame
        // reaches the chr call as -1 when 0xFFFF is given, while an aircraft simply leaves its end
        // frame alone.
        if (self) {
            const u32 start = aiArgU16(a + 2), end = aiArgU16(a + 4);
            if (chrIsNotDeadOrShot(self))
                chrlvPerformAnimationForActor(self, (s32)aiArgU16(a),
                                              start == AI_ANIM_FRAME_NONE ? 0.0f : (f32)start,
                                              end == AI_ANIM_FRAME_NONE ? -1.0f : (f32)end, a[6], a[7]);
        } else if (run->obj->header.type == PROPDEF_AIRCRAFT) {
            aircraftPlayAnimation(run->obj, a);
        }
        return true;
    case AI_SetMyPadPreset:
        if (self)
            chrSetPadPreset(self, (s32)aiArgU16(a));
        else if (run->obj->header.type == PROPDEF_AIRCRAFT)
            run->obj->pad = (s16)aiArgU16(a);
        return true;

    // Other chrs, by number.
    case AI_HitChrWithItem:
        hitChrWithItem(self, a);
        return true;
    case AI_ChrHitChr:
        chrHitChr(self, a);
        return true;
    case AI_ChrRemoveInstant: {
        ChrRecord *chr = chrFindById(self, a[0]);
        // Sets a mark and frees nothing itself, so a chr that names itself still has its record
        // while its list goes on.
        if (hasProp(chr)) chr->hidden |= CHRHIDDEN_REMOVE;
        return true;
    }
    case AI_IFChrDyingOrDead: {
        ChrRecord *chr = chrFindById(self, a[0]);
        // A chr that cannot be found counts as dead, so the jump is taken. Most of the other tests
        // by number go the opposite way and are not taken for a missing chr.
        branch(run, step, !chr || chrIsDead(chr), a[1]);
        return true;
    }
    case AI_IFChrDoesNotExist: {
        ChrRecord *chr = chrFindById(self, a[0]);
        // A record without a model counts as not existing.
        branch(run, step, !chr || !chr->model, a[1]);
        return true;
    }
    case AI_IFChrDistanceToPadLessThanDecimeter:
    case AI_IFChrDistanceToPadGreaterThanDecimeter: {
        ChrRecord *chr = chrFindById(self, a[0]);
        const f32 d = (f32)aiArgU16(a + 1) * AI_DISTANCE_UNIT;
        // Stays false for a missing chr, so neither the less-than nor the greater-than test jumps
        // for it. Equal distances do not jump either.
        bool taken = false;
        if (chr) {
            const f32 dist = chrGetDistanceToPad(chr, (s32)aiArgU16(a + 3));
            taken = cmd[0] == AI_IFChrDistanceToPadLessThanDecimeter ? d > dist : dist > d;
        }
        branch(run, step, taken, a[5]);
        return true;
    }
    case AI_IFChrInRoomWithPad:
        branch(run, step, chrIfInPadRoom(self, a[0], (s32)aiArgU16(a + 1)) != 0, a[3]);
        return true;
    case AI_ChrDropAllConcealedItems: {
        ChrRecord *chr = chrFindById(self, a[0]);
        if (hasProp(chr)) chrDropItems(chr);
        return true;
    }
    case AI_ChrDropAllHeldItems: {
        ChrRecord *chr = chrFindById(self, a[0]);
        if (hasProp(chr)) dropAllHeld(chr);
        return true;
    }
    case AI_IFChrHealthLessThan:
    case AI_IFChrHealthGreaterThan: {
        ChrRecord *chr = chrFindById(self, a[0]);
        // The byte is in tenths: 25 asks about a health of 2.5, and the highest value a list can
        // ask for is 25.5.
        const f32 h = (f32)a[1] * 0.1f;
        branch(run, step, chr && (cmd[0] == AI_IFChrHealthLessThan ? h > health(chr) : h < health(chr)),
               a[2]);
        return true;
    }
    case AI_IFChrWasDamagedSinceLastCheck:
    case AI_IFChrWasShotSinceLastCheck: {
        ChrRecord *chr = chrFindById(self, a[0]);
        const u32 bit = cmd[0] == AI_IFChrWasDamagedSinceLastCheck ? CHRFLAG_WAS_DAMAGED : CHRFLAG_WAS_HIT;
        const bool taken = chr && (chr->chrflags & bit);
        // Being seen clears the mark, so a second test straight afterwards is not taken until the
        // chr is hit again. The mark belongs to the chr tested: when two lists watch the same chr,
        // the first to ask uses it up.
        if (taken) chr->chrflags &= ~bit;
        branch(run, step, taken, a[1]);
        return true;
    }
    case AI_SetChrBitfield:
        if (ChrRecord *chr = chrFindById(self, a[0])) chr->flags2 |= a[1];
        return true;
    case AI_UnsetChrBitfield:
        // Inverting a byte gives an int in C++; the cast cuts the mask back to the eight bits of
        // flags2. Clearing 0x01 uses the mask 0xFE.
        if (ChrRecord *chr = chrFindById(self, a[0])) chr->flags2 &= (u8)~a[1];
        return true;
    case AI_IFChrBitfieldHas: {
        ChrRecord *chr = chrFindById(self, a[0]);
        // Any one of the bits is enough: asking for 0x03 is taken when 0x02 alone is set.
        branch(run, step, chr && (chr->flags2 & a[1]), a[2]);
        return true;
    }
    case AI_SetChrchrflags:
        if (ChrRecord *chr = chrFindById(self, a[0])) chr->chrflags |= aiArgU32(a + 1);
        return true;
    case AI_UnsetChrchrflags:
        if (ChrRecord *chr = chrFindById(self, a[0])) chr->chrflags &= ~aiArgU32(a + 1);
        return true;
    case AI_IFChrchrflagsHas: {
        ChrRecord *chr = chrFindById(self, a[0]);
        const u32 f = aiArgU32(a + 1);
        // All the asked bits must be set: asking for 0x5 is not taken when just 0x4 is. A mask of
        // 0 is taken for any chr that exists.
        branch(run, step, chr && (chr->chrflags & f) == f, a[5]);
        return true;
    }
    case AI_SetChrChrPreset:
        chrSetChrPreset2(self, a[0], a[1]);
        return true;
    case AI_SetChrPadPreset:
        chrSetPadPresetByChrnum(self, a[0], (s32)aiArgU16(a + 1));
        return true;
    case AI_TRYTeleportingChrToPad:
        branch(run, step, chrTryTeleportToPad(self, a[0], (s32)aiArgU16(a + 1)) != 0, a[3]);
        return true;
    case AI_ChrRemoveItemInHand:
        if (ChrRecord *chr = chrFindById(self, a[0])) chrSetWeaponFlag4(chr, a[1]);
        return true;
    case AI_TRYSpawningChrNextToChr: {
        // The argument bytes are the body at 0, the chr to stand next to at 2, the list id at 3,
        // the flags at 5 and the label at 9. The jump is taken when the new chr was made.
        AIRecord *list = (AIRecord *)ailistFindById((s32)aiArgU16(a + 3));
        PropRecord *made = chrSpawnAtChr(self, a[0], (s8)a[1], a[2], list, aiArgU32(a + 5));
        branch(run, step, made != nullptr, a[9]);
        return true;
    }
    case AI_TRYCloningChr:
        branch(run, step, chrTryClone(self, a[0], (s32)aiArgU16(a + 1)) != 0, a[3]);
        return true;
    default:
        return false;
    }
}

// The commands that need self's chr.
bool selfCommand(AiRun *run, ChrRecord *self, const u8 *cmd, AiStep *step) {
    // Self must not be null; aiChrCommand makes sure of that. The value of free is worked out once
    // before the switch and describes the chr as it was when the command began.
    const u8 *a = cmd + 1;
    // A character without a prop (the background lists' invisible ones) has
    // no body to move: a list that asks one to act is not obeyed.
    const bool free = self->prop && chrIsNotDeadOrShot(self) != 0;
    *step = AI_STEP_ADVANCE;
    switch (cmd[0]) {
    // Actions.
    case AI_Stop:
        // These action commands carry no label, so a refusal is silent: the list goes on and the
        // command is not tried again unless the list comes back to it.
        if (free) chraiStopAnimation(self);
        return true;
    case AI_Kneel:
        if (free) chrKneelChooseAnimation(self);
        return true;
    case AI_PointAtJarn:
        if (free) chrlvActorShuffleFeet(self);
        return true;
    case AI_LookSurprised:
        if (free) chrlvActorLookFlustered(self);
        return true;
    case AI_RaiseArms:
        if (free) chrlvSurrenderAnimationRelated(self);
        return true;
    case AI_Surrender:
        if (free) chrTrySurrender(self);
        return true;
    case AI_RemoveMe:
        // Does not ask for free, so a chr without a prop or in the middle of a hit reaction can
        // still remove itself.
        chrFadeOut(self);
        return true;

    // Tests of self's state.
    case AI_IFPlayingAnimation:
        branch(run, step, self->actiontype == ACT_ANIM, a[0]);
        return true;
    case AI_IFImOnPatrolOrStopped:
        branch(run, step, chrHasStoppedOrPatroling(self) != 0, a[0]);
        return true;
    case AI_IFImFiringAndLockedForward:
        branch(run, step,
               self->actiontype == ACT_ATTACK && self->act_attack.type_of_motion == 0 &&
                   (self->act_attack.attacktype & ATTACKTYPE_DONTTURN),
               a[0]);
        return true;
    case AI_IFImFiring:
        branch(run, step, self->actiontype == ACT_ATTACK, a[0]);
        return true;
    case AI_IFIveNotBeenSeen:
        branch(run, step, !(self->chrflags & CHRFLAG_HAS_BEEN_ON_SCREEN), a[0]);
        return true;
    case AI_IFImOnScreen:
        branch(run, step, self->prop && (self->prop->flags & PROPFLAG_ONSCREEN), a[0]);
        return true;
    case AI_IFMyRoomIsOnScreen:
        branch(run, step, self->prop && roomDrawn(self->prop->stan), a[0]);
        return true;
    case AI_IFJarnMissedMe:
        branch(run, step, (self->chrflags & CHRFLAG_NEAR_MISS) != 0, a[0]);
        return true;
    case AI_IFMyNumArghsLessThan:
        branch(run, step, self->numarghs < a[0], a[1]);
        return true;
    case AI_IFMyNumArghsGreaterThan:
        branch(run, step, self->numarghs > a[0], a[1]);
        return true;
    case AI_IFMyNumCloseArghsLessThan:
        branch(run, step, self->numclosearghs < a[0], a[1]);
        return true;
    case AI_IFMyNumCloseArghsGreaterThan:
        branch(run, step, self->numclosearghs > a[0], a[1]);
        return true;

    // Perception.
    case AI_IFISeeJarn:
        branch(run, step, chrCheckTargetInSight(self) != 0, a[0]);
        return true;
    case AI_IFICouldSeeJarn:
        branch(run, step, chrCanSeeJarn(self) != 0, a[0]);
        return true;
    case AI_IFICouldSeeJarnsStan:
        branch(run, step, chrIsTargetNearlyInSight(self) != 0, a[0]);
        return true;
    case AI_IFIHeardJarn:
        branch(run, step, (self->hidden & CHRHIDDEN_ALERT_GUARD_RELATED) != 0, a[0]);
        return true;
    case AI_IFIWasShotRecently:
        branch(run, step, chrSawTargetRecently(self) != 0, a[0]);
        return true;
    case AI_IFIHeardJarnRecently:
        branch(run, step, chrHeardTargetRecently(self) != 0, a[0]);
        return true;
    case AI_IFISeeSomeoneShot:
        // Zero is a possible value here, so the test is for not negative rather than for not zero.
        // The one for chrseedie works the same way.
        branch(run, step, self->chrseeshot >= 0, a[0]);
        return true;
    case AI_IFISeeSomeoneDie:
        branch(run, step, self->chrseedie >= 0, a[0]);
        return true;
    case AI_IFICanHearAlarm:
        // The alarm is one state for the whole stage: neither the chr's distance nor its hearing
        // scale plays a part.
        branch(run, step, alarmIsActive() != 0, a[0]);
        return true;
    case AI_IFImInRoomWithChr: {
        ChrRecord *chr = chrFindById(self, a[0]);
        branch(run, step,
               hasProp(chr) && check_if_position_in_same_room(self, &chr->prop->pos, chr->prop->stan) != 0,
               a[1]);
        return true;
    }
    case AI_IFImTargetedByJarn:
        branch(run, step, chrIsTargetedByPlayer(self) != 0, a[0]);
        return true;
    case AI_IFMyAngleToJarnLessThan:
        // A byte of 64 is a quarter turn, about 1.571 radians, and 255 falls just short of a full
        // turn. Equal angles take neither this test nor the greater-than one.
        branch(run, step, (f32)a[0] * AI_ANGLE_UNIT > chrGetAngleToJarn(self), a[1]);
        return true;
    case AI_IFMyAngleToJarnGreaterThan:
        branch(run, step, chrGetAngleToJarn(self) > (f32)a[0] * AI_ANGLE_UNIT, a[1]);
        return true;
    case AI_IFMyAngleFromJarnLessThan:
        branch(run, step, (f32)a[0] * AI_ANGLE_UNIT > chrGetAngleFromJarn(self), a[1]);
        return true;
    case AI_IFMyAngleFromJarnGreaterThan:
        branch(run, step, chrGetAngleFromJarn(self) > (f32)a[0] * AI_ANGLE_UNIT, a[1]);
        return true;
    case AI_IFMyDistanceToJarnLessThanDecimeter:
        branch(run, step, (f32)aiArgU16(a) * AI_DISTANCE_UNIT > chrGetDistanceToJarn(self), a[2]);
        return true;
    case AI_IFMyDistanceToJarnGreaterThanDecimeter:
        branch(run, step, chrGetDistanceToJarn(self) > (f32)aiArgU16(a) * AI_DISTANCE_UNIT, a[2]);
        return true;
    case AI_IFMyDistanceToChrLessThanDecimeter:
        // A chr that does not exist is at distance 0.
        branch(run, step, (f32)aiArgU16(a) * AI_DISTANCE_UNIT > chrGetDistanceToChr(self, a[2]), a[3]);
        return true;
    case AI_IFMyDistanceToChrGreaterThanDecimeter:
        // A missing chr at distance 0 does not take this test, while it takes the less-than one
        // above for any operand but 0.
        branch(run, step, chrGetDistanceToChr(self, a[2]) > (f32)aiArgU16(a) * AI_DISTANCE_UNIT, a[3]);
        return true;
    case AI_IFJarnDistanceToPadLessThanDecimeter:
        branch(run, step,
               (f32)aiArgU16(a) * AI_DISTANCE_UNIT > chrGetDistanceFromJarnToPad(self, (s32)aiArgU16(a + 2)), a[4]);
        return true;
    case AI_IFJarnDistanceToPadGreaterThanDecimeter:
        branch(run, step,
               chrGetDistanceFromJarnToPad(self, (s32)aiArgU16(a + 2)) > (f32)aiArgU16(a) * AI_DISTANCE_UNIT, a[4]);
        return true;
    case AI_IFJarnInRoomWithPad:
        branch(run, step, check_if_actor_is_at_preset(self, (s32)aiArgU16(a)) != 0, a[2]);
        return true;
    case AI_IFRoomWithPadIsOnScreen: {
        // A pad that cannot be found counts as off screen.
        PadRecord *p = chrFindPad(self, (s32)aiArgU16(a));
        branch(run, step, p && roomDrawn(p->stan), a[2]);
        return true;
    }

    // Movement.
    case AI_RunToPad:
        // There is no label, so the list is not told whether the chr set off. The TRY commands
        // below report it by jumping.
        chrGoToPad(self, (s32)aiArgU16(a), SPEED_RUN);
        return true;
    case AI_RunToPadPreset:
        chrGoToPad(self, self->padpreset1, SPEED_RUN);
        return true;
    case AI_WalkToPad:
        chrGoToPad(self, (s32)aiArgU16(a), SPEED_WALK);
        return true;
    case AI_SprintToPad:
        chrGoToPad(self, (s32)aiArgU16(a), SPEED_SPRINT);
        return true;
    case AI_StartPatrol:
        if_actor_able_set_on_path(self, pathFindById(a[0]));
        return true;
    case AI_TRYRunToJarn:
        branch(run, step, chrGoToJarn(self, SPEED_RUN) != 0, a[0]);
        return true;
    case AI_TRYWalkToJarn:
        branch(run, step, chrGoToJarn(self, SPEED_WALK) != 0, a[0]);
        return true;
    case AI_TRYSprintToJarn:
        branch(run, step, chrGoToJarn(self, SPEED_SPRINT) != 0, a[0]);
        return true;
    case AI_TRYRunToChr:
        branch(run, step, chrGoToChr(self, a[0], SPEED_RUN) != 0, a[1]);
        return true;
    case AI_TRYWalkToChr:
        branch(run, step, chrGoToChr(self, a[0], SPEED_WALK) != 0, a[1]);
        return true;
    case AI_TRYSprintToChr:
        branch(run, step, chrGoToChr(self, a[0], SPEED_SPRINT) != 0, a[1]);
        return true;
    case AI_TRYRunFromJarn:
    case AI_TRYFindCover:
        return true; // never taken
    case AI_TRYSettingMyPresetToChrWithinDistanceDecimeter:
        branch(run, step, chrSetChrPresetToNearbyChr(self, (f32)aiArgU16(a) * AI_DISTANCE_UNIT), a[2]);
        return true;
    case AI_TRYUnknown6e:
        branch(run, step, check_2328_preset_set_with_method(self, a[0]), a[1]);
        return true;
    case AI_TRYUnknown6f:
        branch(run, step, chrlvSetPadPresetNearPlayer(self, a[0]), a[1]);
        return true;

    // Combat.
    case AI_TRYSidestepping:
        // The order matters: when the chr is not free, the action function is not called at all
        // and the jump is not taken. The same holds for the other attack moves below.
        branch(run, step, free && actor_steps_sideways(self), a[0]);
        return true;
    case AI_TRYSideHopping:
        branch(run, step, free && actor_hops_sideways(self), a[0]);
        return true;
    case AI_TRYSideRunning:
        branch(run, step, free && actor_jogs_sideways(self), a[0]);
        return true;
    case AI_TRYFiringWalk:
        branch(run, step, free && actor_walks_and_fires(self), a[0]);
        return true;
    case AI_TRYFiringRun:
        branch(run, step, free && actor_runs_and_fires(self), a[0]);
        return true;
    case AI_TRYFiringRoll:
        branch(run, step, free && actor_rolls_fires_crouched(self), a[0]);
        return true;
    case AI_TRYFireOrAimAtTarget:
        branch(run, step, free && actor_aim_at_actor(self, (s32)aiArgU16(a), (s32)aiArgU16(a + 2)), a[4]);
        return true;
    case AI_TRYFireOrAimAtTargetKneel:
        branch(run, step, free && actor_kneel_aim_at_actor(self, (s32)aiArgU16(a), (s32)aiArgU16(a + 2)), a[4]);
        return true;
    case AI_TRYFireOrAimAtTargetUpdate:
        branch(run, step, free && actor_fire_or_aim_at_target_update(self, (s32)aiArgU16(a), (s32)aiArgU16(a + 2)),
               a[4]);
        return true;
    case AI_TRYFacingTarget:
        branch(run, step, free && check_set_actor_standing_still(self, (s32)aiArgU16(a), (s32)aiArgU16(a + 2)), a[4]);
        return true;
    case AI_TRYThrowingGrenade:
        // Called without testing free, because the function makes that test itself, after its
        // random draw.
        branch(run, step, actor_draws_throws_grenade_at_player_if_possible(self) != 0, a[0]);
        return true;
    case AI_TRYDroppingItem:
        branch(run, step, chrDropItem(self, (s32)aiArgU16(a), a[2]) != 0, a[3]);
        return true;
    case AI_TRYTriggeringAlarmAtPad:
        branch(run, step, chrTryStartAlarm(self, (s32)aiArgU16(a)) != 0, a[2]);
        return true;

    // Self's settings.
    case AI_SetMyMorale:
        self->morale = a[0];
        return true;
    case AI_AddToMyMorale:
        // The sum is made as an int and held at 255 before it goes back into the byte: 200 plus
        // 100 gives 255, where plain byte arithmetic would wrap to 44.
        self->morale = (u8)(self->morale + a[0] > 255 ? 255 : self->morale + a[0]);
        return true;
    case AI_SubtractFromMyMorale:
        // Held at 0: taking 50 from 30 would otherwise wrap to 236 and turn a low morale into a
        // high one.
        self->morale = (u8)(self->morale < a[0] ? 0 : self->morale - a[0]);
        return true;
    case AI_IFMyMoraleLessThan:
        branch(run, step, self->morale < a[0], a[1]);
        return true;
    case AI_IFMyMoraleLessThanRandom:
        // Compares with the byte AI_SetNewRandom stored last, so the list should draw first. With
        // a morale of 100 the jump is taken for 101 to 255, 155 values of 256; with 255 it cannot
        // be taken.
        branch(run, step, self->morale < self->random, a[0]);
        return true;
    case AI_SetMyAlertness:
        self->alertness = a[0];
        return true;
    case AI_AddToMyAlertness:
        self->alertness = (u8)(self->alertness + a[0] > 255 ? 255 : self->alertness + a[0]);
        return true;
    case AI_SubtractFromMyAlertness:
        self->alertness = (u8)(self->alertness < a[0] ? 0 : self->alertness - a[0]);
        return true;
    case AI_IFMyAlertnessLessThan:
        branch(run, step, self->alertness < a[0], a[1]);
        return true;
    case AI_IFMyAlertnessLessThanRandom:
        // Reads the same stored byte as the morale test, so testing both after one draw ties the
        // two outcomes together.
        branch(run, step, self->alertness < self->random, a[0]);
        return true;
    case AI_SetMyHearingScale:
        // In thousandths: 1500 gives 1.5, and the largest scale a list can set is 65.535.
        self->hearingscale = (f32)aiArgU16(a) / 1000.0f;
        return true;
    case AI_SetMyVisionRange:
        // Stored as given, without the decimetre factor that the distance tests apply.
        self->visionrange = (f32)a[0];
        return true;
    case AI_SetMyGrenadeProbability:
        // Read as chances in 255 by the grenade command: 0 turns grenades off and 255 passes the
        // draw each time.
        self->grenadeprob = a[0];
        return true;
    case AI_SetMyChrNum:
        // Lists that name this chr by its old number no longer reach it from here on.
        self->chrnum = a[0];
        return true;
    case AI_SetMyHealthTotal:
        // In tenths: an operand of 40 sets a maximum of 4.0.
        chrSetMaxDamage(self, (f32)aiArgU16(a) * 0.1f);
        return true;
    case AI_SetMyArmour:
        chrAddHealth(self, (f32)aiArgU16(a) * 0.1f);
        return true;
    case AI_SetMySpeedRating:
        // The rating bytes are signed, so a list can lower a rating below zero: 0xF6 is -10.
        self->speedrating = (s8)a[0];
        return true;
    case AI_SetMyArghRating:
        self->arghrating = (s8)a[0];
        return true;
    case AI_SetMyAccuracyRating:
        self->accuracyrating = (s8)a[0];
        return true;
    case AI_SetMyChrPreset:
        chrSetChrPreset(self, a[0]);
        return true;

    // Self's flags: flags2 tests need any of the bits, chrflags tests all.
    case AI_SetMyFlags2:
        self->flags2 |= a[0];
        return true;
    case AI_UnsetMyFlags2:
        self->flags2 &= (u8)~a[0];
        return true;
    case AI_IFMyFlags2Has:
        branch(run, step, (self->flags2 & a[0]) != 0, a[1]);
        return true;
    case AI_SetMychrflags:
        self->chrflags |= aiArgU32(a);
        return true;
    case AI_UnsetMychrflags:
        self->chrflags &= ~aiArgU32(a);
        return true;
    case AI_IFMychrflagsHas:
        branch(run, step, (self->chrflags & aiArgU32(a)) == aiArgU32(a), a[4]);
        return true;

    // The timer.
    case AI_MyTimerStart:
        // Starting clears the count as well as setting it going; AI_MyTimerResume sets the same
        // flag but keeps the count where the pause left it.
        self->hidden |= CHRHIDDEN_TIMER_ACTIVE;
        self->timer60 = 0;
        return true;
    case AI_MyTimerReset:
        // Leaves the running flag alone: a paused timer stays paused at 0 and a running one goes
        // on from 0.
        self->timer60 = 0;
        return true;
    case AI_MyTimerPause:
        self->hidden &= (u16)~CHRHIDDEN_TIMER_ACTIVE;
        return true;
    case AI_MyTimerResume:
        self->hidden |= CHRHIDDEN_TIMER_ACTIVE;
        return true;
    case AI_IFMyTimerIsNotRunning:
        branch(run, step, !(self->hidden & CHRHIDDEN_TIMER_ACTIVE), a[0]);
        return true;
    case AI_IFMyTimerLessThanTicks:
        // The operand is three bytes of ticks, 60 to the second, so 600 is ten seconds. Even the
        // largest one, 16777215, fits a float exactly. Both sides are divided alike, and equal
        // times take neither test.
        branch(run, step, (f32)aiArgU24(a) / 60.0f > (f32)self->timer60 / 60.0f, a[3]);
        return true;
    case AI_IFMyTimerGreaterThanTicks:
        branch(run, step, (f32)self->timer60 / 60.0f > (f32)aiArgU24(a) / 60.0f, a[3]);
        return true;

    // New chrs, weapons and hats.
    case AI_TRYSpawningChrAtPad: {
        // The argument bytes are the body at 0, the pad at 2, the list id at 4, the flags at 6 and
        // the label at 10.
        AIRecord *list = (AIRecord *)ailistFindById((s32)aiArgU16(a + 4));
        PropRecord *made = chrSpawnAtPad(self, a[0], (s8)a[1], (s32)aiArgU16(a + 2), list, aiArgU32(a + 6));
        branch(run, step, made != nullptr, a[10]);
        return true;
    }
    case AI_TRYGiveMeItem:
        branch(run, step, chrTryGiveItem(self, (s32)aiArgU16(a), a[2], aiArgU32(a + 3)) != nullptr, a[7]);
        return true;
    case AI_TRYGiveMeHat: {
        // The prop and model are tested here, the same condition chrTryGiveItem makes for weapons.
        // Without them no hat is made and the jump is not taken.
        PropRecord *hat =
            self->prop && self->model ? hatCreateForChr(self, (s32)aiArgU16(a), aiArgU32(a + 2)) : nullptr;
        branch(run, step, hat != nullptr, a[6]);
        return true;
    }
    default:
        // Tells aiChrCommand that the opcode belongs to neither half of the chr table.
        return false;
    }
}

} // namespace

// The entry point for the run loop: 1 means the command was handled and step says how to go on, 0
// that this table does not know it or has no chr to run it on. flowCommand has to come first,
// since it is the half that works without a chr. After a 0 the preset in step carries no meaning.
s32 aiChrCommand(AiRun *run, const u8 *cmd, AiStep *step) {
    if (flowCommand(run, cmd, step)) return 1;
    // The run loop steps over these in an object's list; a chr-less run
    // never reaches them.
    if (!run->chr) return 0;
    return selfCommand(run, run->chr, cmd, step) ? 1 : 0;
}
