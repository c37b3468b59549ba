// Weapon, hat and ammunition-box pools, arming characters, hats, the
// proximity-mine table and thrown-weapon search (see weaponobj.h).
#include "game/prop/weaponobj.h"

#include "game/prop/pickup.h"

#include "game/chr/chr.h"
#include "game/chr/chrbodytable.h"
#include "game/chr/chrtravel.h"
#include "game/model/modelfile.h"
#include "game/model/modelinst.h"
#include "game/model/vtxstore.h"
#include "game/player/cheat.h"
#include "game/prop/initobjects.h"
#include "game/prop/objfree.h"
#include "game/prop/objinit.h"
#include "game/prop/objmove.h"
#include "game/prop/propmodels.h"
#include "game/player/items.h"
#include "game/prop/setupfile.h"
#include "port_console.h"
#include "port_settings.h"

#include <stdio.h>
#include <string.h>

// Hands out weapon, hat and ammunition-box records from fixed pools and turns them into props
// carried by characters or lying loose. A creation call checks the model number, gathers a prop, a
// model instance and a slot, fills the record from a template, sets up the object, and then
// attaches it to the character's model and reparents its prop. Template filling wipes the record,
// so it must come after the slot is taken and before the object is set up. Slots count as empty
// when their record has no prop, and the reuse code frees an old object to make one. The remaining
// code works on existing props: muzzle flash switches, the shared proximity-mine table, the search
// for thrown weapons and the release of copied vertices.
WeaponObjRecord g_WeaponSlots[WEAPON_SLOTS];
// Index where the next weapon slot walk starts. It moves to just past the slot last taken from the
// pool, so reuse rotates through the slots instead of hitting the same one each time.
s32 g_NextWeaponSlot;
HatRecord g_HatSlots[HAT_SLOTS];
s32 g_NextHatSlot;
AmmoCrateRecord g_AmmoCrates[AMMO_CRATE_POOL];

// The weapon objects' skeleton: only models on it carry a muzzle flash
// (switches 0 and 2). Weapon objects play no animation, so the record
// carries no joint table (the game's data, not held by the program).
ModelSkeleton skeleton_prop_weapon = {0, 0, nullptr, 0, 0};

#define MODEL_NUMBER_MAX 339
#define WEAPON_FLASH_SWITCH_A 0
#define WEAPON_FLASH_SWITCH_B 2
#define CHR_TEMPLATE_PAD 0x4001
#define LOOSE_TEMPLATE_PAD 1

// The body files put their hands and head joint at these switches.
static_assert(CHR_SWITCH_RIGHTHAND == CHR_BODY_RIGHT_HAND_SWITCH && CHR_SWITCH_LEFTHAND == CHR_BODY_LEFT_HAND_SWITCH &&
              CHR_SWITCH_HEAD == CHR_BODY_HAT_SWITCH);

// Wipes the records without calling objFree, so it suits only a point where the props and models
// they refer to are being discarded as well. Both cursors go back to slot 0.
void weaponPoolsReset(void) {
    memset(g_WeaponSlots, 0, sizeof g_WeaponSlots);
    memset(g_HatSlots, 0, sizeof g_HatSlots);
    memset(g_AmmoCrates, 0, sizeof g_AmmoCrates);
    g_NextWeaponSlot = g_NextHatSlot = 0;
}

// --- Taking a slot ------------------------------------------------------------------------------

static bool inFlight(const ObjectRecord *obj) { return (obj->runtime_bitflags & RUNTIMEBITFLAG_HASPROJECTILE) != 0; }

static bool isMine(s32 item) {
    return item == ITEM_TIMEDMINE || item == ITEM_PROXIMITYMINE || item == ITEM_REMOTEMINE;
}

// Decides whether an occupied slot may be taken for a new weapon. The caller must have checked
// that the record has a prop, since its parent is read here. Weapons in flight, waiting to respawn
// or held by a character are refused.
static bool weaponSlotCandidate(const WeaponObjRecord *w) {
    const ObjectRecord *obj = &w->base;
    if (inFlight(obj) || (obj->header.state & PROPSTATE_RESPAWN)) return false;
    const PropRecord *parent = obj->prop->parent;
    // A mine whose parent is an object, door or other weapon is stuck to it, not carried, so it
    // stays reusable in spite of having a parent.
    const bool stuck = parent && isMine(w->weaponnum) &&
                       (parent->type == PROP_TYPE_OBJ || parent->type == PROP_TYPE_DOOR ||
                        parent->type == PROP_TYPE_WEAPON);
    // A timer of 0 or -1 (the template's value) leaves any weapon kind reusable here. With a timer
    // of 1 or more only mines pass, so a different item that is still counting down is kept.
    if (w->timer < 1) return !parent || stuck;
    return isMine(w->weaponnum) && (!parent || stuck);
}

static bool hatSlotCandidate(const HatRecord *h) {
    return !inFlight(h) && !(h->header.state & PROPSTATE_RESPAWN) && !h->prop->parent;
}

// The slot walk shared by the weapon and hat pools: the record of slot i is
// at base + i * stride.
template <typename T>
static T *poolCreate(T *slots, s32 count, s32 *cursor, bool (*candidate)(const T *), s32 kind, s32 needProp,
                     s32 needModel, ModelFileHeader *file) {
    // First reusable slot that is off screen, and first reusable slot of either sort; -1 means
    // none was found.
    s32 slotOff = -1, slotAny = -1;
    for (s32 k = 0; k < count; k++) {
        // Wraps round the pool: with a cursor of 8 and a count of 10, the walk visits 8, 9, 0, 1
        // and so on, touching each slot once.
        const s32 i = (*cursor + k) % count;
        T *rec = &slots[i];
        ObjectRecord *obj = (ObjectRecord *)rec;
        if (!obj->prop) {
            // An empty slot ends the walk only when the caller already has its prop and model.
            // Otherwise it is passed over, because an empty record has neither to give up, and an
            // occupied one must be freed instead.
            if (!needProp && !needModel) {
                *cursor = (i + 1) % count;
                return rec;
            }
            continue;
        }
        if (!candidate(rec)) continue;
        // When a model is wanted, freeing this object helps only if its model instance can hold
        // the new file's per-instance data, so slots that are too small are skipped.
        if (needModel && file && !modelmgrCanSlotFitRwdata((const Model *)obj->model, file)) continue;
        if (slotAny < 0) slotAny = i;
        if (slotOff < 0 && !(obj->prop->flags & PROPFLAG_ONSCREEN)) slotOff = i;
    }
    ObjectRecord *setOff = nullptr, *setAny = nullptr;
    // The setup's own objects are offered too, under the same needs. A direct result is returned
    // at once without objFree; otherwise the call may leave an off-screen and a general candidate
    // for the choice below.
    ObjectRecord *reuse = setupFindObjForReuse(kind, &setOff, &setAny, needProp, needModel, file);
    if (reuse) return (T *)reuse;
    ObjectRecord *chosen = nullptr;
    s32 slot = -1;
    // Off-screen candidates come before visible ones, so that an object vanishes in view only as a
    // last resort. Within each group the pool's slot is preferred to the setup's object.
    if (slotOff >= 0) {
        slot = slotOff;
    } else if (setOff) {
        chosen = setOff;
    } else if (slotAny >= 0) {
        slot = slotAny;
    } else if (setAny) {
        chosen = setAny;
    }
    if (slot >= 0) {
        chosen = (ObjectRecord *)&slots[slot];
        *cursor = (slot + 1) % count;
    }
    if (!chosen) return nullptr;
    // Frees the old object so that its prop and model return to their pools; takeThree relies on
    // this when it repeats its failed allocations.
    if (chosen->prop) objFree(chosen, 1, 0);
    return (T *)chosen;
}

WeaponObjRecord *weaponCreate(s32 needProp, s32 needModel, ModelFileHeader *file) {
    return poolCreate<WeaponObjRecord>(g_WeaponSlots, WEAPON_SLOTS, &g_NextWeaponSlot, weaponSlotCandidate,
                                       PROPDEF_COLLECTABLE, needProp, needModel, file);
}
WeaponObjRecord *weaponCreateAny(void) { return weaponCreate(0, 0, nullptr); }

HatRecord *hatCreate(s32 needProp, s32 needModel, ModelFileHeader *file) {
    return poolCreate<HatRecord>(g_HatSlots, HAT_SLOTS, &g_NextHatSlot, hatSlotCandidate, PROPDEF_HAT, needProp,
                                 needModel, file);
}
HatRecord *hatCreateAny(void) { return hatCreate(0, 0, nullptr); }

// Takes the first empty crate. With none left, it frees the first reusable off-screen crate, or
// else the first reusable one in view, and returns null if all are in flight, respawning or
// parented. There is no cursor, so both searches start at crate 0.
AmmoCrateRecord *ammocrateAllocate(void) {
    for (s32 i = 0; i < AMMO_CRATE_POOL; i++)
        if (!g_AmmoCrates[i].base.prop) return &g_AmmoCrates[i];
    AmmoCrateRecord *any = nullptr;
    for (s32 i = 0; i < AMMO_CRATE_POOL; i++) {
        ObjectRecord *obj = &g_AmmoCrates[i].base;
        // The parent can be read without a null check because the first loop would have returned
        // any crate that had no prop.
        if (inFlight(obj) || (obj->header.state & PROPSTATE_RESPAWN) || obj->prop->parent) continue;
        if (!(obj->prop->flags & PROPFLAG_ONSCREEN)) {
            any = &g_AmmoCrates[i];
            break;
        }
        if (!any) any = &g_AmmoCrates[i];
    }
    if (any) objFree(&any->base, 1, 0);
    return any;
}

// The shared shape of the created records: scale 1, no state, identity
// orientation, threshold 1000, white shades with alpha 0.
static void objTemplate(ObjectRecord *obj, u8 kind, s32 model, s32 pad, u32 flags) {
    // This also clears the prop and model pointers. A record still in use must be freed first, or
    // its prop and model would be lost.
    memset(obj, 0, sizeof *obj);
    // The scale is in 256ths, and the model's scale is multiplied by it over 256: 256 leaves the
    // size alone, 512 would double it.
    obj->header.extrascale = 256;
    obj->header.type = kind;
    obj->obj = (s16)model;
    obj->pad = (s16)pad;
    obj->flags = flags;
    matrix_4x4_set_identity(&obj->mtx);
    obj->damage = OBJ_TEMPLATE_DAMAGE;
    for (s32 i = 0; i < 3; i++) obj->shadecol[i] = obj->nextcol[i] = 255;
}

void ammocrateInitBox(AmmoCrateRecord *box, s32 model, s32 ammoType) {
    objTemplate(&box->base, PROPDEF_MAGAZINE, model, 0, 0);
    box->ammoType = ammoType;
}

static void weaponTemplate(WeaponObjRecord *w, s32 model, s32 item, s32 pad, u32 flags) {
    objTemplate(&w->base, PROPDEF_COLLECTABLE, model, pad, flags);
    // objTemplate clears only the base record, so the weapon's own fields are set one by one here;
    // a reused slot would otherwise keep the previous weapon's item, timer and partner.
    w->weaponnum = (s8)item;
    w->LinkedWeaponType = -1;
    w->timer = -1;
    w->dualweapon = nullptr;
}

// --- Arming characters ------------------------------------------------------------------------

PropRecord *chrFindProp(ChrRecord *chr) {
    if (!chr) return nullptr;
    s32 steps = 0;
    // The step count bounds the walk even if the list's links form a loop. Viewer props are
    // checked as well as character props, so a player's character is found too.
    for (PropRecord *p = chrpropGetActiveTail(); p && ++steps <= PROP_ACTIVE_MAX; p = p->prev)
        if ((p->type == PROP_TYPE_CHR || p->type == PROP_TYPE_VIEWER) && chrFromProp(p) == chr) return p;
    return nullptr;
}

// Bounds-checked switch lookup. Null stands for a missing model, table or index, and callers must
// allow for it.
static ModelNode *modelSwitch(Model *model, s32 i) {
    ModelFileHeader *f = model ? model->obj : nullptr;
    if (!f || !f->Switches || i < 0 || i >= f->numSwitches) return nullptr;
    return f->Switches[i];
}

// Puts an already set up weapon on a character. It returns 0 with nothing changed if the weapon
// has no prop or model, if there is no character, or if the wanted hand is full.
s32 chrEquipWeapon(WeaponObjRecord *weapon, ChrRecord *chr) {
    ObjectRecord *obj = &weapon->base;
    PropRecord *prop = obj->prop;
    if (!prop || !obj->model || !chr) return 0;
    // A concealed gun takes no hand and is not attached to a hand joint, so it cannot fail for a
    // full hand; it is still parented to the character below.
    if (!(obj->flags & PROPFLAG_CONCEAL_GUN)) {
        const s32 hand = (obj->flags & PROPFLAG_WEAPON_LEFTHANDED) ? 1 : 0;
        if (chr->weapons_held[hand]) return 0; // the hand is full: nothing changes
        obj->model->attachedto = chr->model;
        obj->model->attachedto_objinst =
            modelSwitch(chr->model, hand ? CHR_SWITCH_LEFTHAND : CHR_SWITCH_RIGHTHAND);
        chr->weapons_held[hand] = prop;
        PropRecord *other = chr->weapons_held[1 - hand];
        // The pair is linked in both directions when the second weapon arrives. If item 4 is held
        // and item 5 is equipped with the double flag, 5 records 4 as its linked type and 4
        // records 5. Only the arriving weapon's flag is tested.
        if ((obj->flags & PROPFLAG_IS_DOUBLE) && other && other->weapon) {
            WeaponObjRecord *o = (WeaponObjRecord *)other->weapon;
            weapon->dualweapon = &o->base;
            weapon->LinkedWeaponType = o->weaponnum;
            o->dualweapon = obj;
            o->LinkedWeaponType = weapon->weaponnum;
        }
    }
    // The prop becomes a child of the character's prop. If that prop is not in the active list the
    // weapon stays unparented, yet the call still reports success.
    PropRecord *host = chrFindProp(chr);
    if (host) chrpropReparent(prop, host);
    return 1;
}

// objInit as a weapon prop with its flash hidden.
static PropRecord *weaponObjSetUp(WeaponObjRecord *w, ModelFileHeader *file, PropRecord *prop, Model *model) {
    PropRecord *p = objInit(&w->base, file, prop, model);
    if (!p) return nullptr;
    p->type = PROP_TYPE_WEAPON;
    // The type and the object must be in place first, as the flash switches are reached through
    // the prop's weapon and its model.
    weaponSetGunfireVisible(p, 0);
    return p;
}

PropRecord *weaponObjInit(WeaponObjRecord *weapon, ModelFileHeader *header) {
    return weapon ? weaponObjSetUp(weapon, header, nullptr, nullptr) : nullptr;
}

// Sets up a weapon record whose fields are already filled in, such as one from the stage setup,
// applies its extra scale and arms the character. Nothing is equipped if the set-up fails.
void weaponInitForChr(WeaponObjRecord *weapon, ChrRecord *chr, ModelFileHeader *file, PropRecord *prop,
                      Model *model) {
    if (!weaponObjSetUp(weapon, file, prop, model)) return;
    if (weapon->base.model) {
        modelSetScale(weapon->base.model, weapon->base.model->scale * weapon->base.header.extrascale / 256.0f);
        chrEquipWeapon(weapon, chr);
    }
}

static bool modelNumberOk(s32 model, s32 item, const char *who, ChrRecord *chr) {
    // The upper limit is itself a valid number, so 339 passes and 340 is refused and logged.
    if (model >= 0 && model <= MODEL_NUMBER_MAX) return true;
    printf("%s: BAD propid=%d itemid=%d chr=%p\n", who, model, item, (void *)chr);
    return false;
}

// The model's file, loaded, when the number lies in the table; else null
// (a number outside it logged for who).
static ModelFileHeader *loadModelChecked(s32 model, s32 item, const char *who, ChrRecord *chr) {
    if (!modelNumberOk(model, item, who, chr)) return nullptr;
    modelLoad(model);
    return propModelHeader(model);
}

// A prop, a model instance and a slot: the slot is asked for what the first
// tries did not give. False (everything given back) when anything is
// missing.
template <typename T>
static bool takeThree(ModelFileHeader *file, PropRecord **prop, Model **model, T **rec, T *(*create)(s32, s32, ModelFileHeader *)) {
    *prop = chrpropAllocate();
    *model = modelmgrInstantiateModel(file);
    // A record supplied by the caller is kept; a slot is sought only when there is none. If the
    // prop allocation failed but the model succeeded, create is called with needs 1 and 0 and so
    // frees an occupied record, after which the prop is tried again.
    if (!*rec) {
        *rec = create(!*prop, !*model, file);
        if (!*prop) *prop = chrpropAllocate();
        if (!*model) *model = modelmgrInstantiateModel(file);
    }
    if (*prop && *model && *rec) return true;
    // After a false return the caller must not use the prop or model, as both pointers may still
    // refer to what was just given back.
    if (*prop) chrpropFree(*prop);
    if (*model) clear_model_obj(*model);
    return false;
}

// Builds a weapon and arms the character with it, returning its prop, or null if any stage fails.
// A null file is looked up from the model number, and a null weapon makes takeThree find a slot.
PropRecord *something_with_generating_object(ChrRecord *chr, s32 model, s32 item, u32 flags,
                                             WeaponObjRecord *weapon, ModelFileHeader *file) {
    if (!file) {
        file = loadModelChecked(model, item, "something_with_generating_object", chr);
        if (!file) {
            // In the table but without a usable file: refused the same way.
            if (model >= 0 && model <= MODEL_NUMBER_MAX)
                printf("something_with_generating_object: BAD propid=%d itemid=%d chr=%p\n", model, item, (void *)chr);
            return nullptr;
        }
    }
    PropRecord *prop = nullptr;
    Model *inst = nullptr;
    if (!takeThree<WeaponObjRecord>(file, &prop, &inst, &weapon, weaponCreate)) return nullptr;
    // Wipes whatever the record held, including one passed in by the caller. The
    // assigned-to-character flag is added to the caller's flags.
    weaponTemplate(weapon, model, item, 0, flags | PROPFLAG_ASSIGNEDTOCHR);
    if (!weaponObjSetUp(weapon, file, prop, inst)) return nullptr;
    Model *m = weapon->base.model;
    if (m) modelSetScale(m, m->scale * weapon->base.header.extrascale / 256.0f);
    if (!chrEquipWeapon(weapon, chr)) {
        // A full hand: the prop, model and slot go back rather than linger
        // as an armed weapon nobody holds.
        objFree(&weapon->base, 1, 0);
        return nullptr;
    }
    return weapon->base.prop;
}

PropRecord *chrGiveWeapon(ChrRecord *chr, s32 model, s32 item, u32 flags) {
    // Both the setting and the cheat must be on. The ranges leave out items below the knife, those
    // between the watch laser and the remote mine, and tank shells onwards. Item and model change
    // together so that the weapon seen matches the one fired.
    if (portTrueEnemyRocketsEnabled() && cheatIsActive(CHEAT_ENEMY_ROCKETS) &&
        ((item >= ITEM_KNIFE && item <= ITEM_WATCHLASER) || (item >= ITEM_REMOTEMINE && item < ITEM_TANKSHELLS))) {
        item = ITEM_ROCKETLAUNCH;
        model = MODEL_ROCKETLAUNCHER;
    }
    return something_with_generating_object(chr, model, item, flags, nullptr, nullptr);
}

// The characters' form: the weapon is made the same way, its prop not asked
// for.
void something_with_generating_object(ChrRecord *chr, s32 model, s32 item, u32 flags) {
    // Six arguments select the longer overload, so this does not call itself.
    something_with_generating_object(chr, model, item, flags, nullptr, nullptr);
}

// Only marks the weapon in the given hand for removal; nothing is freed here, and an empty hand is
// ignored.
void chrSetWeaponFlag4(ChrRecord *chr, s32 hand) {
    PropRecord *prop = chrGetEquippedWeaponProp(chr, hand);
    ObjectRecord *obj = prop ? prop->weapon : nullptr;
    if (obj) obj->runtime_bitflags |= RUNTIMEBITFLAG_REMOVE;
}

// Makes a weapon that belongs to no character: it has no assigned flag and skips the equip step.
// The record's object is returned, not its prop.
ObjectRecord *create_new_item_instance_of_model(s32 model, s32 item) {
    ModelFileHeader *file = loadModelChecked(model, item, "create_new_item_instance_of_model", nullptr);
    if (!file) return nullptr;
    PropRecord *prop = nullptr;
    Model *inst = nullptr;
    WeaponObjRecord *w = nullptr;
    if (!takeThree<WeaponObjRecord>(file, &prop, &inst, &w, weaponCreate)) return nullptr;
    weaponTemplate(w, model, item, LOOSE_TEMPLATE_PAD, 0);
    if (!weaponObjSetUp(w, file, prop, inst)) return nullptr;
    return &w->base;
}

// --- Muzzle flash ---------------------------------------------------------------------------

static u32 *flashWord(Model *model, s32 sw) {
    // Other models may have unrelated nodes at these switch numbers, so the skeleton is checked
    // before any per-instance data is read or written.
    if (!model || !model->obj || model->obj->Skeleton != &skeleton_prop_weapon) return nullptr;
    ModelNode *n = modelSwitch(model, sw);
    return n ? modelGetNodeRwData(model, n) : nullptr;
}

void weaponSetGunfireVisible(PropRecord *prop, s32 on) {
    Model *model = prop && prop->weapon ? prop->weapon->model : nullptr;
    // Switch 0's state is a 16-bit value and the other two bytes of its word are left alone, while
    // switch 2's fills the whole word. The reader below must use the same widths.
    if (u32 *w = flashWord(model, WEAPON_FLASH_SWITCH_A)) *(u16 *)w = (u16)on;
    if (u32 *w = flashWord(model, WEAPON_FLASH_SWITCH_B)) *w = (u32)on;
}

s32 weaponIsGunfireVisible(PropRecord *prop) {
    Model *model = prop && prop->weapon ? prop->weapon->model : nullptr;
    // Switch 0 answers whenever the model has it; switch 2 is consulted only on models without it.
    // The setter writes both, so they agree after each call.
    if (u32 *w = flashWord(model, WEAPON_FLASH_SWITCH_A)) return *(u16 *)w;
    if (u32 *w = flashWord(model, WEAPON_FLASH_SWITCH_B)) return (s32)*w;
    return 0;
}

// --- Hats --------------------------------------------------------------------------------------

s32 get_hat_model(PropRecord *prop) {
    // Indexed by distance from the first hat model, so its order must follow the model numbers:
    // the fourth model (index 3) gives kind 1 and the last (index 11) gives kind 2.
    static const s8 kinds[HAT_MODEL_LAST - HAT_MODEL_FIRST + 1] = {4, 4, 4, 1, 1, 3, 3, 5, 0, 0, 0, 2};
    const s32 model = prop && prop->obj ? prop->obj->obj : -1;
    if (model < HAT_MODEL_FIRST || model > HAT_MODEL_LAST) return HATTYPE_OTHER;
    return kinds[model - HAT_MODEL_FIRST];
}

// A hat that leaves the head (dropped, shot off) is no longer placed there.
void chrForgetHat(ChrRecord *chr, PropRecord *prop) {
    // Cleared only if the character still refers to this very hat, so a late call for an old hat
    // cannot drop a newer one.
    if (chr && prop && chr->handle_positiondata_hat == prop) chr->handle_positiondata_hat = nullptr;
}

// Sets up the hat, scales it and hangs it on the head joint. With a null character the hat is
// still set up and scaled, but gets no attachment, parent or owner.
void hatApplyToChr(HatRecord *hat, ChrRecord *chr, ModelFileHeader *file, PropRecord *prop, Model *model) {
    PropRecord *p = objInit(hat, file, prop, model);
    if (!p || !hat->model) return;
    modelSetScale(hat->model, hat->model->scale * hat->header.extrascale / 256.0f);
    hat->model->attachedto = chr ? chr->model : nullptr;
    hat->model->attachedto_objinst = chr ? modelSwitch(chr->model, CHR_SWITCH_HEAD) : nullptr;
    PropRecord *host = chrFindProp(chr);
    if (host) chrpropReparent(p, host);
    if (chr) chr->handle_positiondata_hat = p;
}

void hatAssignToChr(HatRecord *hat, ChrRecord *chr) {
    // The setup stores damage in 16.16 fixed point: 98304 / 65536 gives 1.5.
    hat->damage = (f32)hat->damagefixed / 65536.0f;
    ModelFileHeader *file = loadModelChecked(hat->obj, -1, "hatAssignToChr", chr);
    if (!file) {
        portConLogf("qv: hatAssignToChr: hat model %d has no model header - no hat for chrnum %d\n", hat->obj,
                    chr ? chr->chrnum : -1);
        return;
    }
    hatApplyToChr(hat, chr, file, nullptr, nullptr);
}

void weaponAssignFromSetup(WeaponObjRecord *weapon, ChrRecord *chr) {
    weapon->base.damage = (f32)weapon->base.damagefixed / 65536.0f;
    // The item number is passed only for the log message. The cast to u8 prints a stored -1 as
    // 255.
    ModelFileHeader *file = loadModelChecked(weapon->base.obj, (u8)weapon->weaponnum, "weaponAssignFromSetup", chr);
    if (!file) {
        portConLogf("qv: weaponAssignFromSetup: weapon model %d has no model header - no weapon for chrnum %d\n",
                    weapon->base.obj, chr ? chr->chrnum : -1);
        return;
    }
    weaponInitForChr(weapon, chr, file, nullptr, nullptr);
}

// Creates a hat with a fresh slot, prop and model, unlike hatAssignToChr, which uses a record
// already filled in by the setup. A null return means there was no usable file or one of the three
// could not be had.
PropRecord *hatCreateForChr(ChrRecord *chr, s32 model, u32 flags) {
    ModelFileHeader *file = loadModelChecked(model, -1, "hatCreateForChr", chr);
    if (!file) return nullptr;
    PropRecord *prop = nullptr;
    Model *inst = nullptr;
    HatRecord *hat = nullptr;
    if (!takeThree<HatRecord>(file, &prop, &inst, &hat, hatCreate)) return nullptr;
    // The template clears the hat's prop and model, and hatApplyToChr then supplies the new ones,
    // so these two calls cannot be swapped.
    objTemplate(hat, PROPDEF_HAT, model, 0, flags | PROPFLAG_ASSIGNEDTOCHR);
    hatApplyToChr(hat, chr, file, prop, inst);
    return hat->prop;
}

// --- Proximity mines ----------------------------------------------------------------------------

void add_obj_to_temp_proxmine_table(PropRecord *mine) {
    // Uses the first empty entry. If the table is full the mine is silently left out, and
    // detonate_proxmine_In_range will not see it. Duplicates are not checked for.
    for (s32 i = 0; i < OBJ_PROXY_MINES_MAX; i++) {
        if (!proxy_mine_table[i]) {
            proxy_mine_table[i] = mine;
            return;
        }
    }
}

// Clears every entry for this mine, so one added twice is fully removed. Entries are not closed
// up, which is why each loop over the table must accept null gaps.
void remove_obj_from_temp_proxmine_table(PropRecord *mine) {
    for (s32 i = 0; i < OBJ_PROXY_MINES_MAX; i++)
        if (proxy_mine_table[i] == mine) proxy_mine_table[i] = nullptr;
}

void detonate_proxmine_In_range(const coord3d *pos) {
    for (s32 i = 0; i < OBJ_PROXY_MINES_MAX; i++) {
        PropRecord *p = proxy_mine_table[i];
        WeaponObjRecord *w = p ? (WeaponObjRecord *)p->weapon : nullptr;
        // Only a timer of exactly 1 can be set off. Mines still counting down from a higher value,
        // at -1 or already at 0 are skipped.
        if (!w || w->timer != 1) continue;
        const f32 dx = w->base.runtime_pos.x - pos->x, dy = w->base.runtime_pos.y - pos->y,
                  dz = w->base.runtime_pos.z - pos->z;
        // Squared distances avoid a square root, and a mine exactly at the range is not set off.
        // Dropping the timer to 0 is all that happens here, so a second call in range leaves the
        // mine as it is.
        if (dx * dx + dy * dy + dz * dz < PROXMINE_RANGE_SQ) w->timer = 0;
    }
}

// Guards the background AI moves off screen are where their patrol or walk
// has taken them, not where their prop was last drawn.
void check_guard_detonate_proxmine(void) {
    for (s32 i = 0; i < get_numguards() && g_ChrSlots; i++) {
        ChrRecord *chr = &g_ChrSlots[i];
        // Only guards flagged for background AI are handled, at the position worked out for their
        // patrol; slots without a model or prop are not live guards.
        if (!chr->model || !chr->prop || !(chr->hidden & CHRHIDDEN_BACKGROUND_AI)) continue;
        coord3d pos;
        chrlvGetPatrolPercentOrPosition(chr, &pos);
        detonate_proxmine_In_range(&pos);
    }
}

// A weapon prop's per-player tick is an object's.
s32 weaponTickPlayer(PropRecord *prop) { return objTickPlayer(prop); }

// --- Thrown weapons ------------------------------------------------------------------------------

static bool weaponPropOf(PropRecord *p, s32 item) {
    return p->type == PROP_TYPE_WEAPON && p->weapon && ((WeaponObjRecord *)p->weapon)->weaponnum == item;
}

// Depth-first search that tests the prop itself, then its children, which are linked through prev.
// The depth limit and the sibling budget keep damaged or looping links from running on forever.
static WeaponObjRecord *collectableIn(s32 item, PropRecord *prop, s32 depth) {
    if (weaponPropOf(prop, item)) return (WeaponObjRecord *)prop->weapon;
    if (depth > 16) return nullptr;
    s32 budget = PROP_ACTIVE_MAX;
    for (PropRecord *c = prop->child; c && budget-- > 0; c = c->prev)
        if (WeaponObjRecord *w = collectableIn(item, c, depth + 1)) return w;
    return nullptr;
}

WeaponObjRecord *check_if_entry_is_collectable(s32 item, PropRecord *prop) {
    return prop ? collectableIn(item, prop, 0) : nullptr;
}

// Looks for a weapon of this kind that has come to rest, either as an active prop or somewhere
// beneath one, such as a mine stuck to an object. Weapons still in flight are not returned.
WeaponObjRecord *weaponFindThrown(s32 item) {
    s32 steps = 0;
    for (PropRecord *p = chrpropGetActiveTail(); p && ++steps <= PROP_ACTIVE_MAX; p = p->prev) {
        if (weaponPropOf(p, item)) {
            if (!inFlight(p->weapon)) return (WeaponObjRecord *)p->weapon;
            // A matching weapon in flight is passed over together with anything attached to it.
            continue;
        }
        WeaponObjRecord *w = check_if_entry_is_collectable(item, p);
        if (w && !inFlight(&w->base)) return w;
    }
    return nullptr;
}

// The state bit means collision off, so enabling clears it. The other state bits are kept.
void objSetCollisionEnabled(PropRecord *prop, s32 on) {
    ObjectRecord *obj = prop ? prop->obj : nullptr;
    if (!obj) return;
    if (on)
        obj->header.state &= (u8)~PROPSTATE_COLLISIONOFF;
    else
        obj->header.state |= PROPSTATE_COLLISIONOFF;
}

// --- Vertex copies --------------------------------------------------------------------------

void objModelFreeVertexCopies(ObjectRecord *obj) {
    if (obj) modelFreeVertexCopies(obj->model);
}

// Returns a model instance's private vertex copies to the store and points it back at the file's
// shared vertices. The file's own vertices must never be freed here, as they belong to the model
// file.
void modelFreeVertexCopies(Model *model) {
    if (!model || !model->obj) return;
    s32 steps = 0;
    for (ModelNode *n = model->obj->RootNode; n && modelPtrUsable(n) && ++steps <= PROP_ACTIVE_MAX * 4;
         n = modelTreeNext(n, nullptr, true)) {
        if (MODELNODE_KIND(n) != MODELNODE_OPCODE_DLCOLLISION || !modelPtrUsable(n->Data)) continue;
        u32 *rw = modelGetNodeRwData(model, n);
        // Addresses are held as 32-bit words in the instance data, so this comparison and the cast
        // back to a pointer hold only while vertex storage lies in the low 4 GB.
        const u32 own = (u32)(uintptr_t)n->Data->DisplayListCollision.Vertices;
        if (!rw || !rw[0] || rw[0] == own) continue;
        vtxstore_free((Vertex *)(uintptr_t)rw[0]);
        // Restoring the file's address leaves the instance with valid vertices and makes a
        // repeated call harmless, since the entry then equals the node's own and is skipped.
        rw[0] = own;
    }
}
