// Character records: the per-stage slot array, the invisible records of the
// background AI lists, taking and releasing a slot, lookup by number, hearing
// and health.
#include "game/chr/chr.h"

#include <string.h>

#include "deb.h"
#include "game/chr/ai.h"
#include "game/core/dyn.h"
#include "game/model/anim.h"
#include "game/model/modelhit.h"
#include "game/model/modelinst.h"
#include "game/model/vertex.h"
#include "game/player/items.h"
#include "game/prop/objdamage.h"
#include "game/prop/objfree.h"
#include "game/prop/objinit.h"
#include "game/prop/prop.h"
#include "game/prop/setup.h"
#include "game/prop/weaponobj.h"
#include "memp.h"
#include "port_hwpace.h"
#include "snd.h"

// Keeps the stage's characters in one fixed array of slots, where a null model marks a slot as
// free. At stage load init_guards clears the globals, and then the two alloc functions take the
// slot array and the array of background records from the stage bank. chrAllocate joins a pool
// prop, a model and a free slot, and chrpropCleanupForRemoval undoes this, leaving the prop to its
// caller. Lookup, counting and hearing are plain walks over the slots that skip or count the free
// ones. The background records sit in their own array, so those walks do not meet them.
extern s32 g_GlobalTimer;

u32 g_PortHwChrsTicked;

ChrRecord *g_ChrSlots;
s32 g_NumChrSlots;
ChrRecord *g_ActiveChrs;
s32 g_ActiveChrsCount;
s32 player1_guardID = CHR_FIRST_RUNTIME_NUM;
f32 animation_rate = 1.0f;
s32 objectiveregisters1;
s32 g_SeenJarnRecentlyGuardCount;
ChrRecord global_action_block_temp_buffer;

// Work counter of character lookups by number.
#define HW_WORK_CHR_LOOKUPS 7
// The model kind word of a character's instance.
#define CHR_MODEL_KIND 10
// A hand's weapon can be fired by characters.
#define CHR_ITEMFLAG_FIREABLE 0x200

// Also called on its own account through the header, so it touches just the flag word, the counter
// and the modifiers. One is the neutral value for a multiplier.
void init_obj_register_difficulty_vals(void) {
    objectiveregisters1 = 0;
    g_SeenJarnRecentlyGuardCount = 0;
    g_AiAccuracyModifier = g_AiDamageModifier = g_AiHealthModifier = g_AiReactionSpeed = 1.0f;
}

// Must run before the two alloc functions, since it drops the array pointers and counts they set.
// Nothing is freed here: both arrays belong to the stage bank.
void init_guards(void) {
    debCallNote("init_guards");  // the stage load's order, for its tests
    animation_rate = 1.0f;
    player1_guardID = CHR_FIRST_RUNTIME_NUM;
    g_ChrSlots = nullptr;
    g_NumChrSlots = 0;
    g_ActiveChrs = nullptr;
    g_ActiveChrsCount = 0;
    aiResetLog(); // each stage says once what its lists do wrong
    init_obj_register_difficulty_vals();
}

// One shared bit is enough: with the word at 6, bits 3 gives 1 because both hold bit 2. Bits 0
// gives 0.
s32 chrHasStageFlag(ChrRecord *, u32 bits) { return (objectiveregisters1 & bits) != 0; }

// A setup with 12 characters gets 22 slots, and a count of zero or less still gets the 10 spare
// ones.
void alloc_init_GUARDdata_entries(s32 count) {
    if (count < 0) count = 0;
    g_NumChrSlots = count + CHR_SPARE_SLOTS;
    g_ChrSlots = (ChrRecord *)mempAllocBytesInBank((u32)(g_NumChrSlots * sizeof(ChrRecord)), MEMPOOL_STAGE);
    if (!g_ChrSlots) {
        // Array and count are kept in agreement, so after a failed allocation every walk ends at
        // once and chrAllocate returns null.
        g_NumChrSlots = 0;
        return;
    }
    // The rest of a slot is left as the bank gave it: a slot's first taker
    // writes what it reads, and the action union is kept across reuse.
    for (s32 i = 0; i < g_NumChrSlots; i++) g_ChrSlots[i].model = nullptr;
}

// Works in two passes over the setup's lists, which end at the record with a null ailist: the
// first counts, the second fills. List ids 5, 4096 and 4100 give two records. Both passes must
// apply the same id limit, or the fill would run past the array.
void alloc_false_GUARDdata_to_exec_global_action(void) {
    g_ActiveChrs = nullptr;
    g_ActiveChrsCount = 0;
    AIListRecord *table = g_CurrentSetup.ailists;
    if (!table) return;
    s32 count = 0;
    for (AIListRecord *r = table; r->ailist; r++) {
        if (r->ID >= CHR_GLOBAL_LIST_ID_MIN) count++;
    }
    if (!count) return;
    g_ActiveChrs = (ChrRecord *)mempAllocBytesInBank((u32)(count * sizeof(ChrRecord)), MEMPOOL_STAGE);
    if (!g_ActiveChrs) return;
    // Set after the allocation has succeeded, so a nonzero count implies a valid array.
    g_ActiveChrsCount = count;
    ChrRecord *chr = g_ActiveChrs;
    for (AIListRecord *r = table; r->ailist; r++) {
        if (r->ID < CHR_GLOBAL_LIST_ID_MIN) continue;
        *chr = global_action_block_temp_buffer;
        // All of these records share one number. chrFindByLiteralId walks g_ChrSlots and so does
        // not reach them.
        chr->chrnum = CHR_INVISIBLE_NUM;
        chr->actiontype = ACT_NULL;
        chr->ailist = (AIRecord *)r->ailist;
        chr->aioffset = 0;
        chr->aireturnlist = -1;
        chr++;
    }
}

// Every field a new character starts with; the action union keeps what the
// slot held.
static void chrInitRecord(ChrRecord *chr, PropRecord *prop, Model *model, const coord3d *pos, AIRecord *ailist) {
    chr->prop = prop;
    chr->model = model;
    // The first character of a stage gets 5000, the next 5001. A refused request uses up no
    // number, because the caller checks everything before it gets here.
    chr->chrnum = (s16)player1_guardID++;
    chr->headnum = 0;
    chr->bodynum = 0;
    chr->actiontype = ACT_INIT;
    chr->sleep = 0;
    chr->invalidmove = 0;
    chr->numclosearghs = 0;
    chr->numarghs = 0;
    chr->accuracyrating = 0;
    chr->speedrating = 0;
    chr->firecount[0] = chr->firecount[1] = 0;
    chr->arghrating = 0;
    chr->aimendcount = 0;
    chr->grenadeprob = 0;
    chr->flinchcnt = -1;
    chr->fadealpha = 255;
    chr->hidden = 0;
    // Replaces all earlier flags of the slot. The INIT bit marks that no floor height has been
    // taken yet, which the caller's first run of the root callback follows up.
    chr->chrflags = CHRFLAG_INIT;
    chr->field_20 = nullptr;
    chr->chrwidth = CHR_START_WIDTH;
    chr->chrheight = CHR_START_HEIGHT;
    chr->sumground = chr->manground = chr->ground = 0.0f;
    chr->fallspeed = {};
    chr->prevpos = *pos;
    chr->lastwalk60 = 0;
    // Starts at the current time, not zero, so that a character spawned late does not seem to have
    // been stuck since the stage began.
    chr->lastmoveok60 = g_GlobalTimer;
    chr->visionrange = CHR_START_VISION;
    chr->lastseetarget60 = 0;
    chr->lastknowntargetpos = {};
    chr->targetTile = nullptr;
    chr->seen_jarn_time = 0;
    chr->lastheartarget60 = 0;
    chr->shotjarnsum = 0.0f;
    chr->damage = 0.0f;
    chr->hearingscale = 1.0f;
    // The same scaling as chrSetMaxDamage with a value of 4: a health modifier of 0.5 gives a
    // limit of 2.
    chr->maxdamage = 4.0f * get_k42_health_mod();
    set_color_shading_from_tile(prop, &chr->nextcol.r);
    // The copy must follow the fetch above; done earlier, it would take over the colour left by
    // the slot's last user.
    chr->shadecol = chr->nextcol;
    chr->ailist = ailist;
    chr->aioffset = 0;
    chr->aireturnlist = -1;
    chr->morale = chr->alertness = chr->flags2 = chr->random = 0;
    chr->timer60 = 0;
    chr->padpreset1 = chr->chrpreset1 = chr->chrseeshot = chr->chrseedie = -1;
    chr->aimuplshoulder = chr->aimuprshoulder = chr->aimupback = chr->aimsideback = 0.0f;
    chr->aimendlshoulder = chr->aimendrshoulder = chr->aimendback = chr->aimendsideback = 0.0f;
    for (s32 h = 0; h < 2; h++) {
        // These pointers have to be nulled because slot memory is not cleared.
        // chrpropCleanupForRemoval tests the sound handles and would act on leftover values.
        chr->weapons_held[h] = nullptr;
        chr->field_160[h].ptr_SEbuffer1 = chr->field_160[h].ptr_SEbuffer2 = nullptr;
        chr->field_178[h] = 0;
        chr->beams[h].unk00 = -1;
    }
    chr->handle_positiondata_hat = nullptr;
}

// All reasons to refuse are tested before the first write, so on null the prop and model are as
// the caller passed them.
PropRecord *init_GUARDdata_with_set_values(PropRecord *prop, Model *model, coord3d *pos, f32 angle, StandTile *tile,
                                           AIRecord *ailist) {
    // 1. The first free slot.
    ChrRecord *chr = nullptr;
    for (s32 i = 0; i < g_NumChrSlots && g_ChrSlots; i++) {
        if (!g_ChrSlots[i].model) {
            chr = &g_ChrSlots[i];
            break;
        }
    }
    if (!chr || !prop || !model) return nullptr;
    // 2. The prop.
    prop->type = PROP_TYPE_CHR;
    prop->chr = chr;
    prop->pos = *pos;
    prop->stan = tile;
    // 3. The model.
    modelSetRootPositionFunc(model, chrMoveRootCallback);
    model->unk00 = CHR_MODEL_KIND;
    // The root callback is handed a model and no character, so this link has to be in place before
    // the call in step 5.
    model->chr = chr;
    setsuboffset(model, pos);
    setsubroty(model, angle);
    modelSetAnimPlaySpeed(model, animation_rate, 0.0f);
    // 4. The record.
    chrInitRecord(chr, prop, model, pos, ailist);
    // 5. The first floor height, then the rooms.
    coord3d dst = prop->pos;
    // Source and destination are the same point, so no travel is asked for. The record must be
    // filled in by now, since the callback works on this character's state.
    coord3d src = prop->pos;
    f32 ground = 0.0f;
    chrMoveRootCallback(model, &src, &dst, &ground);
    chrDetectRooms(chr);
    return prop;
}

// The prop is taken first and given back if no slot is free. On null the model still belongs to
// the caller.
PropRecord *chrAllocate(Model *model, coord3d *pos, f32 angle, StandTile *tile, AIRecord *ailist) {
    PropRecord *prop = chrpropAllocate();
    if (!prop) return nullptr;
    if (!init_GUARDdata_with_set_values(prop, model, pos, angle, tile, ailist)) {
        chrpropFree(prop);
        return nullptr;
    }
    return prop;
}

// The model test keeps released slots, numbered -1, and slots not yet taken, whose number was
// never written, from matching. If two characters share a number, the one in the lower slot is
// returned.
ChrRecord *chrFindByLiteralId(s32 chrnum) {
    for (s32 i = 0; i < g_NumChrSlots && g_ChrSlots; i++) {
        g_PortHwWork[HW_WORK_CHR_LOOKUPS]++;
        if (g_ChrSlots[i].model && g_ChrSlots[i].chrnum == chrnum) return &g_ChrSlots[i];
    }
    return nullptr;
}

// The size of the array, free slots included, and not the number of characters present.
s32 get_numguards(void) { return g_NumChrSlots; }

s32 chrGetNumFree(void) {
    s32 n = 0;
    for (s32 i = 0; i < g_NumChrSlots && g_ChrSlots; i++) {
        if (!g_ChrSlots[i].model) n++;
    }
    return n;
}

// Dying and dead characters are left out though they still hold a slot. With 22 slots, 8 taken and
// one of those dying, this gives 7 while chrGetNumFree gives 14.
u32 chrGetNumActive(void) {
    u32 n = 0;
    for (s32 i = 0; i < g_NumChrSlots && g_ChrSlots; i++) {
        const ChrRecord &c = g_ChrSlots[i];
        if (c.model && c.actiontype != ACT_DIE && c.actiontype != ACT_DEAD) n++;
    }
    return n;
}

// Does nothing for a prop without a character. The model is dropped late because the vertex copies
// are reached through it, and a null model is what offers the slot for reuse.
void chrpropCleanupForRemoval(PropRecord *prop) {
    ChrRecord *chr = prop ? chrFromProp(prop) : nullptr;
    if (!chr) return;
    // 1. Gunfire sounds still playing.
    for (s32 h = 0; h < 2; h++) {
        ALSoundState **handles[2] = {&chr->field_160[h].ptr_SEbuffer1, &chr->field_160[h].ptr_SEbuffer2};
        for (ALSoundState **s : handles) {
            if (*s && sndGetPlayingState(*s)) sndDeactivate(*s);
        }
    }
    // 2. Private vertex copies (blood stains).
    if (chr->model) modelFreeVertexCopies(chr->model);
    // 3. Out of its rooms.
    chrpropDeregisterRooms(prop);
    // 4. Everything attached: weapons, hat, carried objects. Each free
    // unlinks the child, so take the newest again until none is left.
    s32 guard = 0;
    // The counter limits the loop to as many rounds as the pool has props, so a damaged child list
    // cannot hang the game.
    while (prop->child && ++guard <= PROP_POOL_SIZE) {
        PropRecord *child = prop->child;
        ObjectRecord *obj = child->obj;
        // A child without an object has nothing to free and is just unlinked.
        if (!obj) {
            chrpropDetach(child);
            continue;
        }
        objDetach(child);
        if (prop->child == child) break;  // not detachable: leave it
        objFreePermanently(obj, 1);
    }
    // The objects behind these pointers may have been freed in the loop above, so the links must
    // not outlive it.
    for (s32 h = 0; h < 2; h++) chr->weapons_held[h] = nullptr;
    chr->handle_positiondata_hat = nullptr;
    // 5. The model; the slot is free.
    if (chr->model) {
        // The back link is cut before the model is given up, so that it no longer points at a slot
        // another character may take.
        chr->model->chr = nullptr;
        clear_aircraft_model_obj(chr->model);
    }
    chr->model = nullptr;
    chr->chrnum = -1;
    // 6. The hit-entry list of the last frame.
    if (chr->field_20) {
        modelHitEntriesFree(chr->field_20);
        chr->field_20 = nullptr;
    }
}

// The prop is freed last, since the three calls before it still use it. The slot array itself
// stays allocated; init_guards forgets it at the next load.
void cleanupGuardData(void) {
    debCallNote("cleanupGuardData");  // the stage unload's order, for its tests
    for (s32 i = 0; i < g_NumChrSlots && g_ChrSlots; i++) {
        ChrRecord *chr = &g_ChrSlots[i];
        if (!chr->model) continue;
        PropRecord *prop = chr->prop;
        // A slot without a prop has nothing the release could start from, so it is just marked
        // free.
        if (!prop) {
            chr->model = nullptr;
            chr->chrnum = -1;
            continue;
        }
        chrpropCleanupForRemoval(prop);
        chrpropDelist(prop);
        chrpropDisable(prop);
        chrpropFree(prop);
    }
}

void chrCheckGuardsHeardSound(f32 noise) {
    // The input step's trace of what it hands the guards.
    debCallNote("chrCheckGuardsHeardSound");
    for (s32 i = 0; i < g_NumChrSlots && g_ChrSlots; i++) {
        ChrRecord *chr = &g_ChrSlots[i];
        if (!chr->model) continue;
        // Noise times 100 is the range in world units, scaled per character: noise 2 carries 200
        // units, or 100 at a hearing scale of 0.5. A character exactly at the limit does not hear
        // it.
        if (100.0f * noise * chr->hearingscale > chrGetDistanceToJarn(chr)) chrlvAlertGuardToPlayerPosition(chr);
    }
}

void chrSetMaxDamage(ChrRecord *chr, f32 value) { chr->maxdamage = get_k42_health_mod() * value; }

// Health is stored as damage taken, so adding health lowers it, with no lower limit. Damage 1,
// value 3 and modifier 1 give -2, which counts as armour.
void chrAddHealth(ChrRecord *chr, f32 value) { chr->damage -= get_k42_health_mod() * value; }

void chrSetMoving(ChrRecord *chr, s32 unset) {
    if (!chr) return;
    if (unset) chr->hidden &= (u16)~CHRHIDDEN_MOVING;
    else chr->hidden |= CHRHIDDEN_MOVING;
}

// Hand 1 is the left, and any other value is taken as the right. Switching off also hides the
// weapon's gunfire, while switching on sets the bit alone. The character must not be null.
void chrlvToggleHiddenRelated(ChrRecord *chr, s32 hand, s32 on) {
    const u16 bit = hand == 1 ? CHRHIDDEN_FIRE_WEAPON_LEFT : CHRHIDDEN_FIRE_WEAPON_RIGHT;
    if (on) {
        chr->hidden |= bit;
        return;
    }
    chr->hidden &= (u16)~bit;
    if (PropRecord *w = chrGetEquippedWeaponProp(chr, hand)) weaponSetGunfireVisible(w, 0);
}

PropRecord *chrGetEquippedWeaponProp(ChrRecord *chr, s32 hand) {
    return chr && hand >= 0 && hand < 2 ? chr->weapons_held[hand] : nullptr;
}

// Returns null for an empty hand and also for a held item that lacks the fireable flag, so a
// caller need not tell the two apart.
PropRecord *chrGetEquippedWeaponPropWithCheck(ChrRecord *chr, s32 hand) {
    PropRecord *prop = chrGetEquippedWeaponProp(chr, hand);
    if (!prop || !prop->weapon) return nullptr;
    const s32 item = ((WeaponObjRecord *)prop->weapon)->weaponnum;
    return jarnwalkItemCheckBitflags(item, CHR_ITEMFLAG_FIREABLE) ? prop : nullptr;
}

// --- The character behind a prop --------------------------------------------------------------

// Tests may hang a record on any prop (a player's body without a slot).
#define CHR_TEST_ATTACHED 8
static struct {
    PropRecord *prop;
    ChrRecord *chr;
} sAttached[CHR_TEST_ATTACHED];

// Attached records are looked at first and win over the prop's own character. The type test
// matters because other kinds of prop carry an object or weapon instead.
ChrRecord *chrFromProp(PropRecord *prop) {
    if (!prop) return nullptr;
    for (auto &a : sAttached) {
        if (a.prop == prop) return a.chr;
    }
    return prop->type == PROP_TYPE_CHR || prop->type == PROP_TYPE_VIEWER ? prop->chr : nullptr;
}

// Attaching to the same prop again replaces its record. Entries fill from the front and are
// cleared all together, so an existing entry is met before a free one. With all 8 taken by other
// props the call changes nothing.
void chrAttachForTest(PropRecord *prop, ChrRecord *chr) {
    for (auto &a : sAttached) {
        if (a.prop == prop || !a.prop) {
            a.prop = prop;
            a.chr = chr;
            return;
        }
    }
}

void chrDetachAllForTest(void) {
    for (auto &a : sAttached) a = {nullptr, nullptr};
}

Vertex *get_ptr_allocated_block_for_vertices(s32 count) {
    return (Vertex *)dynAllocate((u32)count * sizeof(Vertex));
}
