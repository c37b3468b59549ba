// The prop walks (per tick, per frame and player, pickups), the operations a
// tick hands back, regeneration, the on-screen list, the render passes and
// the use search.
#include "game/prop/proptick.h"

#include "deb.h"
#include "game/chr/chr.h"
#include "game/level/bg.h"
#include "game/level/lvl.h"
#include "game/model/modelinst.h"
#include "game/player/gunmodel.h"
#include "game/player/player.h"
#include "game/prop/explosion.h"
#include "game/prop/objinit.h"
#include "game/prop/objmove.h"
#include "game/prop/objtick.h"
#include "game/prop/pickup.h"
#include "game/prop/projectile.h"
#include "game/prop/propcoll.h"
#include "game/prop/propsnd.h"
#include "game/chr/chraction.h"
#include "game/prop/autogun.h"
#include "game/prop/alarm.h"
#include "game/chr/aisound.h"
#include "game/prop/weaponobj.h"
#include "game/prop/door.h"
#include "game/prop/initobjects.h"
#include "game/player/tank.h"
#include "game/player/jarndamage.h"
#include "game/prop/setup.h"
#include "game/prop/setupfile.h"
#include "port_console.h"
#include "snd.h"

// propFindForInteract clears this and the use tests it calls may set it, so the value belongs to
// the latest search.
PropRecord *g_InteractProp;

// The on-screen list's overflow is logged once a stage.
static s32 sOnScreenOverflowLogged;

void propTickStageReset(void) { sOnScreenOverflowLogged = 0; }

// Tests: the stage the render passes take as current (-1: the level's).
static s32 sStageForTest = -1;
void propTickSetStageForTest(s32 stage) { sStageForTest = stage; }
// An override of 0 or more wins, so stage 0 can be forced too. Only chrpropsRenderPass asks here;
// propRegenContainer asks the level directly.
static s32 propCurrentStage(void) { return sStageForTest >= 0 ? sStageForTest : lvlGetCurrentStageToLoad(); }

void propTickResetForTest(void) {
    sStageForTest = -1;
    sOnScreenOverflowLogged = 0;
    g_InteractProp = nullptr;
}

static bool propIsObjectKind(const PropRecord *prop) {
    return prop->type == PROP_TYPE_OBJ || prop->type == PROP_TYPE_DOOR || prop->type == PROP_TYPE_WEAPON;
}

// Out of every room, off the active list and no longer in the world.
static void propTakeOutOfWorld(PropRecord *prop, bool delist) {
    // Clearing PROPFLAG_ENABLED also keeps the prop out of the next on-screen list, and so out of
    // drawing and the use search. The prop itself stays allocated; freeing it is left to the
    // caller.
    chrpropDeregisterRooms(prop);
    if (delist) chrpropDelist(prop);
    prop->flags &= (u8)~PROPFLAG_ENABLED;
}

void propExecuteTickOperation(PropRecord *prop, s32 op) {
    switch (op) {
    case TICKOP_FREE:
        // Only objects and weapons can regenerate here: a door handed TICKOP_FREE is freed even
        // with PROPSTATE_RESPAWN set.
        if ((prop->type == PROP_TYPE_OBJ || prop->type == PROP_TYPE_WEAPON) && prop->obj &&
            (prop->obj->header.state & PROPSTATE_RESPAWN)) {
            // A regenerating object stays on the active list and counts down.
            ObjectRecord *obj = prop->obj;
            // A positive timetoregen makes propsTickPlayer pass over the prop, and
            // propTickRegeneration counts it down from the next chrpropTick.
            prop->timetoregen = PROP_REGEN_TICKS;
            obj->header.state &= (u8)~PROPSTATE_DESTROYED;
            obj->runtime_bitflags = (obj->runtime_bitflags & ~RUNTIMEBITFLAG_REMOVE) | RUNTIMEBITFLAG_REGENWAIT;
            // With no damage and PROPSTATE_DESTROYED cleared, propRegenReappear treats the object
            // as taken and not as broken in place. Leaving either set would send it down the
            // mending branch, which does not enable the prop again.
            obj->maxdamage = 0.0f;
            propTakeOutOfWorld(prop, false);
            return;
        }
        // The prop leaves its rooms and the active list before it is freed, so neither still
        // refers to it. Callers must not touch it afterwards; the walks have already read their
        // next prop.
        propTakeOutOfWorld(prop, true);
        prop->stan = nullptr;
        chrpropFree(prop);
        return;
    case TICKOP_DISABLE:
        propTakeOutOfWorld(prop, true);
        return;
    case TICKOP_GIVETOPLAYER: {
        propTakeOutOfWorld(prop, true);
        // The old parent and any embedment or projectile are dropped before the prop is hung under
        // the player. Without a current player prop it is left with no parent and out of the
        // world, but not freed.
        chrpropDetach(prop);
        if (propIsObjectKind(prop) && prop->obj &&
            (prop->obj->runtime_bitflags & (RUNTIMEBITFLAG_EMBEDDED | RUNTIMEBITFLAG_HASPROJECTILE)))
            objFreeEmbedmentOrProjectile(prop);
        PropRecord *host = getCurrentPlayerProp();
        if (host) chrpropReparent(prop, host);
        prop->stan = nullptr;
        return;
    }
    default:
        return;
    }
}

void propsWalk(s32 (*tick)(PropRecord *prop)) {
    // A damaged list or a handler that reticks without end stops the walk
    // here rather than hanging the frame.
    s32 budget = 2 * PROP_ACTIVE_MAX;
    PropRecord *prop = g_ActivePropsTail;
    // The budget counts ticks, not different props, so a repeated tick uses it up as well. Twice
    // PROP_ACTIVE_MAX leaves room for a full list in which each prop asks for one more tick.
    while (prop && budget-- > 0) {
        // Read before the tick because the handler, or the operation it returns, may free the prop
        // or relink it, after which prop->prev no longer leads along this walk.
        PropRecord *next = prop->prev;
        const s32 op = tick(prop);
        if (op == TICKOP_CHANGEDLIST) {
            prop = next;
        } else if (op == TICKOP_RETICK) {
            // With A at the tail, then B and C, a retick of A gives the order B, C, A, so A comes
            // round again after C. If A is the only prop, next is null, prop stays A and the loop
            // ticks it again at once.
            chrpropDelist(prop);
            chrpropActivateThisFrame(prop);
            if (next) prop = next; // reached again at the head; else again at once
        } else {
            propExecuteTickOperation(prop, op);
            prop = next;
        }
    }
}

// --- Per tick -------------------------------------------------------------------------

s32 chrpropIsFarFromPlayers(PropRecord *prop) {
    // Compares squared distances, which saves a square root: offsets of 300, 200 and 100 give
    // 140000, below 400 squared (160000), so the prop is near. Exactly 400 counts as far, and
    // players without a prop are skipped, so with none in the world the answer is 1.
    const s32 n = getPlayerCount();
    for (s32 i = 0; i < n; i++) {
        const player *p = g_playerPointers[i];
        if (!p || !p->prop) continue;
        const f32 dx = p->prop->pos.x - prop->pos.x, dy = p->prop->pos.y - prop->pos.y,
                  dz = p->prop->pos.z - prop->pos.z;
        if (dx * dx + dy * dy + dz * dz < PROP_REGEN_NEAR_DIST * PROP_REGEN_NEAR_DIST) return 0;
    }
    return 1;
}

static void propRegenEnd(PropRecord *prop) {
    // Zero ends the countdown and lets propsTickPlayer offer the prop for pickup again.
    prop->timetoregen = 0;
    if (!propIsObjectKind(prop) || !prop->obj) return;
    ObjectRecord *obj = prop->obj;
    if (obj->header.state & 0x10)
        obj->runtime_bitflags |= RUNTIMEBITFLAG_REGENSTATE10;
    else
        obj->runtime_bitflags &= ~RUNTIMEBITFLAG_REGENSTATE10;
}

// The container of an object inside another: the record at this record's
// index plus pad.
static ObjectRecord *propRegenContainer(PropRecord *prop) {
    // Pad is a relative record offset here: index 40 with pad -3 names record 37. The result is
    // null when the prop has no record in the setup, or the target is out of range or not an
    // object.
    const s32 index = setupGetCommandIndexByProp(prop);
    if (index < 0) return nullptr;
    return setupCommandGetObject(lvlGetCurrentStageToLoad(), index + prop->obj->pad);
}

static void propRegenReappear(PropRecord *prop) {
    // Runs once per countdown, when it drops below 60 with no player near. It picks one of three
    // ways back: mended in place, returned to its container, or enabled in the world again.
    ObjectRecord *obj = propIsObjectKind(prop) ? prop->obj : nullptr;
    bool sound = true;
    if (obj && (obj->maxdamage != 0.0f || (obj->header.state & PROPSTATE_DESTROYED))) {
        // Destroyed in place: mended where it stands.
        obj->maxdamage = 0.0f;
        if (obj->header.state & PROPSTATE_EXT_COLISION_BLOCK)
            obj->flags |= PROPFLAG_REGEN_COLLISIONBLOCK;
        else
            obj->flags &= ~PROPFLAG_REGEN_COLLISIONBLOCK;
        obj->header.state &= (u8)~PROPSTATE_DESTROYED;
        objModelFreeVertexCopies(obj);
    } else if (obj && (obj->flags & PROPFLAG_INSIDEANOTHEROBJ)) {
        // A contained object is reached through its parent, so it leaves the rooms and the active
        // list before being hung under the container. The sound is dropped only if a container was
        // found.
        chrpropDeregisterRooms(prop);
        chrpropDelist(prop);
        obj->runtime_bitflags &= ~RUNTIMEBITFLAG_REGENWAIT;
        ObjectRecord *container = propRegenContainer(prop);
        if (container && container->prop) {
            // The model number is checked against PROP_MODEL_COUNT first because it indexes
            // PitemZ_entries directly.
            if (obj->model && obj->obj >= 0 && obj->obj < PROP_MODEL_COUNT)
                modelSetScale(obj->model, PitemZ_entries[obj->obj].scale);
            chrpropReparent(prop, container->prop);
            sound = false;
        }
    } else {
        // Undoes propTakeOutOfWorld: that call removed the prop from its rooms, so enabling it is
        // not enough and its rooms have to be found again.
        prop->flags |= PROPFLAG_ENABLED;
        if (obj)
            setupUpdateObjectRoomPosition(obj);
        else if (prop->type == PROP_TYPE_CHR && chrFromProp(prop))
            chrDetectRooms(chrFromProp(prop));
        if (obj) obj->runtime_bitflags &= ~RUNTIMEBITFLAG_REGENWAIT;
    }
    // Applies after each of the three ways back. The setup loader has already turned initialamount
    // from 16.16 fixed point into a float, so it can be copied as it is.
    if (obj && obj->header.type == PROPDEF_ARMOUR) {
        BodyArmourRecord *armour = (BodyArmourRecord *)obj;
        armour->amount = armour->initialamount.f;
    }
    if (sound) chrobjSndCreatePostEventDefault(sndPlaySfx(g_sfxBankPtr, PROP_REGEN_SOUND, nullptr), &prop->pos);
}

void propTickRegeneration(PropRecord *prop) {
    if (prop->timetoregen <= 0) return;
    const s32 t = prop->timetoregen;
    s32 n = t - g_ClockTimer;
    // Below 60 the object is already back, so the rest of the countdown ignores how near players
    // are and only waits for propRegenEnd.
    if (t <= PROP_REGEN_LAST_STEP - 1) {
        prop->timetoregen = (s16)n;
        if (n <= 0) propRegenEnd(prop);
        return;
    }
    if (n > PROP_REGEN_LAST_STEP - 1) {
        prop->timetoregen = (s16)n;
        return;
    }
    // The countdown crossed 60: a player nearby keeps the object away.
    if (!chrpropIsFarFromPlayers(prop)) n += PROP_REGEN_LAST_STEP;
    // With t at 61 and a clock step of 2, n is 59. If no player is near, 59 is stored and the
    // object reappears now. If one is near, 119 is stored, and the distance is tested again when
    // the count next drops below 60.
    prop->timetoregen = (s16)n;
    if (n <= 0) {
        propRegenEnd(prop);
    } else if (n <= PROP_REGEN_LAST_STEP - 1) {
        propRegenReappear(prop);
    }
}

static void chrAdvanceBeams(ChrRecord *chr) {
    if (!chr) return;
    gunAdvanceBeamTimer(&chr->beams[0]);
    gunAdvanceBeamTimer(&chr->beams[1]);
}

// The viewer's own player (the current one when the prop is nobody's, as in
// a test's bare prop): its tracers fade once a tick however many views draw.
static void viewerAdvanceBeams(PropRecord *prop) {
    const s32 n = getPlayerPointerIndex(prop);
    // The record is looked up from the prop and not taken from the current player, since this walk
    // runs once a tick for all players' props.
    player *p = n >= 0 ? playerGetRecord(n) : g_CurrentPlayer;
    if (p) {
        gunAdvanceBeamTimer(&p->hands[0].weapon_beam);
        gunAdvanceBeamTimer(&p->hands[1].weapon_beam);
    }
    // In games with several players a player's character record carries beams of its own, which
    // are advanced beside those of the hands.
    if (getPlayerCount() > 1) chrAdvanceBeams(chrFromProp(prop));
}

static s32 propTickOnce(PropRecord *prop) {
    switch (prop->type) {
    case PROP_TYPE_CHR:
        chrAdvanceBeams(chrFromProp(prop));
        return TICKOP_NONE;
    case PROP_TYPE_VIEWER:
        viewerAdvanceBeams(prop);
        return TICKOP_NONE;
    case PROP_TYPE_EXPLOSION:
        return explosionTick(prop);
    case PROP_TYPE_SMOKE:
        return smokeTick(prop);
    case PROP_TYPE_OBJ:
    case PROP_TYPE_DOOR:
    case PROP_TYPE_WEAPON:
        propTickRegeneration(prop);
        if (prop->obj && prop->obj->header.type == PROPDEF_AUTOGUN) autogunAdvanceBeam(prop);
        return TICKOP_NONE;
    default:
        return TICKOP_NONE;
    }
}

// The walks' entry points note themselves in the call log, which the level
// module's tests read for the order of a tick and of a view.
void chrpropTick(void) {
    debCallNote("chrpropTick");
    // The characters' background work is finished before the walk starts; the walk then only
    // advances their beams.
    chrlvAllChrTick();
    propsWalk(propTickOnce);
}

// --- Per frame and player -------------------------------------------------------------------

static s32 propTickForPlayer(PropRecord *prop) {
    switch (prop->type) {
    case PROP_TYPE_CHR:
        return chrTick(prop);
    case PROP_TYPE_VIEWER:
        return playerTick(prop);
    case PROP_TYPE_EXPLOSION:
        // The result is cut to its low byte before propsWalk compares it with the TICKOP values.
        return (u8)explosionTickPlayer(prop);
    case PROP_TYPE_SMOKE:
        return (u8)smokeTickPlayer(prop);
    case PROP_TYPE_OBJ:
    case PROP_TYPE_DOOR:
    case PROP_TYPE_WEAPON:
        return objTick(prop);
    default:
        return TICKOP_NONE;
    }
}

void propsTick(void) {
    debCallNote("propsTick");
    propsWalk(propTickForPlayer);
    // The frame's housekeeping runs once, in the first player's pass.
    if (get_player_position_in_shuffled(get_cur_playernum()) == 0) {
        handle_alarm_gas_timer_calldamage();
        loop_set_sound_effect_all_slots();
        propsDefragRoomProps();
    }
}

void propsTickPlayer(void) {
    debCallNote("propsTickPlayer");
    // Riding the tank or being invincible skips the whole walk, so nothing is picked up in either
    // state.
    if (currentPlayerInTank() || g_PlayerInvincible) return;
    s32 budget = PROP_ACTIVE_MAX;
    for (PropRecord *prop = g_ActivePropsTail; prop && budget-- > 0;) {
        PropRecord *next = prop->prev;
        s32 op = TICKOP_NONE;
        // A prop that is counting down, whether still away or just back, cannot be picked up.
        // Doors, characters and effects keep TICKOP_NONE and are passed over.
        if (prop->timetoregen <= 0) {
            if (prop->type == PROP_TYPE_OBJ)
                op = objTickPlayer(prop);
            else if (prop->type == PROP_TYPE_WEAPON)
                op = weaponTickPlayer(prop);
        }
        propExecuteTickOperation(prop, op);
        prop = next;
    }
}

// --- The on-screen list ----------------------------------------------------------------------

void chraiUpdateOnscreenPropCount(void) {
    debCallNote("chraiUpdateOnscreenPropCount");
    // One slot is held back for the null written after the last prop.
    const s32 cap = ONSCREEN_PROP_LIST_SIZE - 1;
    s32 count = 0;
    s32 budget = PROP_ACTIVE_MAX;
    for (PropRecord *prop = g_ActivePropsTail; prop && budget-- > 0; prop = prop->prev) {
        // Both flags are required: a prop taken out of the world may still carry PROPFLAG_ONSCREEN
        // from an earlier frame.
        if ((prop->flags & (PROPFLAG_ONSCREEN | PROPFLAG_ENABLED)) != (PROPFLAG_ONSCREEN | PROPFLAG_ENABLED))
            continue;
        if (count >= cap) {
            // More enabled props in view than the list holds: the rest are
            // neither drawn nor usable this frame.
            if (!sOnScreenOverflowLogged) {
                sOnScreenOverflowLogged = 1;
                portConLogf("qv: props: more than %d props on screen; the rest are left out\n", cap);
            }
            break;
        }
        g_OnScreenPropList[count++] = prop;
    }
    g_OnScreenPropCount = count;
    g_OnScreenPropList[count] = nullptr;
    // Points at the closing null, one place past the last prop, and at the start of the list when
    // it is empty.
    g_LastOnScreenProp = &g_OnScreenPropList[count];
    // Farthest first; of equal depths the earliest in walk order.
    for (s32 i = 0; i < count; i++) {
        // A selection sort by zDepth: depths 5, 9, 7 become 9, 5, 7 and then 9, 7, 5. The start
        // value of minus 2 to the power 32 lies below ordinary depths; if nothing exceeds it, at
        // stays -1 and no swap is made.
        f32 best = -4294967296.0f;
        s32 at = -1;
        for (s32 j = i; j < count; j++) {
            if (g_OnScreenPropList[j]->zDepth > best) {
                best = g_OnScreenPropList[j]->zDepth;
                at = j;
            }
        }
        if (at > i) {
            PropRecord *swap = g_OnScreenPropList[i];
            g_OnScreenPropList[i] = g_OnScreenPropList[at];
            g_OnScreenPropList[at] = swap;
        }
    }
}

// --- Drawing ---------------------------------------------------------------------------------

static Gfx *propXluGroup(Gfx *gdl, u32 open) {
    // Writes one command and returns the slot after it, which the caller must carry on from or the
    // command is overwritten.
    gdl->w0 = G_XLU_GROUP_WORD;
    gdl->w1 = open;
    return gdl + 1;
}

Gfx *chrpropRender(Gfx *gdl, PropRecord *prop, s32 withalpha) {
    const s32 pass = withalpha ? 1 : 0;
    switch (prop->type) {
    case PROP_TYPE_OBJ:
    case PROP_TYPE_DOOR:
    case PROP_TYPE_WEAPON:
    case PROP_TYPE_CHR:
    case PROP_TYPE_VIEWER:
        // The translucent part is bracketed by an open and a close command, so the close must be
        // written even when the renderer added nothing. Explosions and smoke get no bracket here;
        // they receive withalpha and handle it themselves.
        if (withalpha) gdl = propXluGroup(gdl, 1);
        if (prop->type == PROP_TYPE_CHR)
            gdl = chrRenderProp(prop, gdl, pass);
        else if (prop->type == PROP_TYPE_VIEWER)
            gdl = jarnviewRenderProp(prop, gdl, pass);
        else
            gdl = chrobjRenderProp(prop, gdl, pass);
        if (withalpha) gdl = propXluGroup(gdl, 0);
        return gdl;
    case PROP_TYPE_EXPLOSION:
        return explosionRender(prop, gdl, withalpha);
    case PROP_TYPE_SMOKE:
        return smokeRender(prop, gdl, withalpha);
    default:
        return gdl;
    }
}

// The first of the prop's rooms drawn this frame, or -1.
static s32 propDrawRoom(PropRecord *prop) {
    // Gives a prop that spans several rooms a single room to be drawn with. For rooms 12 and 15
    // with only 15 rendered, the answer is 15; with both rendered it is 12, so the pass for 15
    // skips the prop and it is not drawn twice.
    for (s32 i = 0; i < PROP_ROOMS_MAX && prop->rooms[i] != PROP_ROOM_END; i++) {
        if (getROOMID_isRendered(prop->rooms[i])) return prop->rooms[i];
    }
    return -1;
}

Gfx *chrpropsRenderPass(Gfx *gdl, s32 room, s32 pass) {
    // On this stage pass 0 draws no props and pass 2 takes the ones pass 0 would otherwise have
    // drawn. Elsewhere pass 0 takes props with neither flag and pass 2 those marked
    // PROPFLAG_RENDERPOSTBG.
    const bool postbgOnly = propCurrentStage() == PROP_POSTBG_ONLY_STAGE;
    if (pass == 0 || pass == 2) {
        // Opaque, nearest first.
        const bool draws = postbgOnly ? pass == 2 : true;
        for (s32 i = g_OnScreenPropCount - 1; draws && i >= 0; i--) {
            PropRecord *prop = g_OnScreenPropList[i];
            const u8 f = prop->flags;
            bool want;
            if (postbgOnly || pass == 0)
                want = !(f & PROPFLAG_20) && !(f & PROPFLAG_RENDERPOSTBG);
            else
                want = (f & PROPFLAG_RENDERPOSTBG) && !(f & PROPFLAG_20);
            if (want && propDrawRoom(prop) == room) gdl = chrpropRender(gdl, prop, 0);
        }
    } else {
        // Translucent, farthest first.
        for (s32 i = 0; i < g_OnScreenPropCount; i++) {
            PropRecord *prop = g_OnScreenPropList[i];
            if (propDrawRoom(prop) != room) continue;
            // Props with PROPFLAG_20 were left out of the opaque passes; their opaque part is
            // drawn here, just before their translucent part, so it keeps its place in the
            // far-to-near order.
            if (prop->flags & PROPFLAG_20) gdl = chrpropRender(gdl, prop, 0);
            gdl = chrpropRender(gdl, prop, 1);
        }
    }
    // Reached on each pass, even when no prop matched, so later drawing does not inherit a scissor
    // set by a prop.
    return bgScissorCurrentPlayerViewDefault(gdl);
}

// --- Using ------------------------------------------------------------------------------------

PropRecord *propFindForInteract(void) {
    g_InteractProp = nullptr;
    // The list is sorted farthest first, so going backwards tries the nearest prop first. Kinds
    // without a use test leave go_on at 1 and do not block those behind them. A test can also end
    // the search without setting g_InteractProp, which gives null.
    for (s32 i = g_OnScreenPropCount - 1; i >= 0; i--) {
        PropRecord *prop = g_OnScreenPropList[i];
        s32 go_on = 1;
        if (prop->type == PROP_TYPE_OBJ || prop->type == PROP_TYPE_WEAPON)
            go_on = objTestForInteract(prop);
        else if (prop->type == PROP_TYPE_DOOR)
            go_on = doorTestForInteract(prop);
        if (!go_on) break;
    }
    return g_InteractProp;
}

s32 jarn_interact_object(void) {
    PropRecord *prop = propFindForInteract();
    if (!prop) return 1;
    s32 op = TICKOP_NONE;
    if (prop->type == PROP_TYPE_OBJ || prop->type == PROP_TYPE_WEAPON)
        op = propobjInteract(prop);
    else if (prop->type == PROP_TYPE_DOOR)
        op = propdoorInteract(prop);
    // The returned operation is carried out here because no walk is running to do it. The result
    // is 0 once a prop was found, even if using it asked for nothing.
    propExecuteTickOperation(prop, op);
    return 0;
}

// --- Collision types and rooms -----------------------------------------------------------------

s32 roomListsIntersect(const s32 *a, const s32 *b) {
    // Both lists must end in a negative value, as no length is passed. Room 0 is an ordinary
    // entry, and an empty list shares nothing: 3, 7, -1 against 7, -1 gives 1, while -1 alone
    // gives 0.
    for (s32 i = 0; a[i] >= 0; i++) {
        for (s32 j = 0; b[j] >= 0; j++) {
            if (a[i] == b[j]) return 1;
        }
    }
    return 0;
}
