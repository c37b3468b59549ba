// Object damage and destruction (see objdamage.h).
#include "game/prop/objdamage.h"
#include "game/prop/explosion.h"
#include "game/prop/objdamage_table.h"

#include "game/prop/alarm.h"
#include "game/prop/monitor.h"

#include "boss.h"
#include "game/level/glass.h"
#include "game/level/lvl.h"
#include "game/level/stan.h"
#include "game/model/modelfile.h"
#include "game/model/modelinst.h"
#include "game/model/modelmatrix.h"
#include "game/model/vtxstore.h"
#include "game/chr/chr.h"
#include "game/player/player.h"
#include "game/prop/effects.h"
#include "game/prop/objfree.h"
#include "game/prop/initobjects.h"
#include "game/prop/objinit.h"
#include "game/prop/objmove.h"
#include "game/prop/pickup.h"
#include "game/prop/projectile.h"
#include "game/prop/propcoll.h"
#include "game/prop/setupfile.h"
#include "game/prop/weaponobj.h"
#include "debugmenu.h"
#include "pcsched.h"
#include "random.h"
#include "snd.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Two bits of runtime_bitflags hold the number of the player last recorded as attacker, 0 to 3;
// player 2 is stored as 0x40000.
#define OBJ_ATTACKER_SHIFT 17
#define OBJ_ATTACKER_BITS (3u << OBJ_ATTACKER_SHIFT)
#define OBJ_PI 3.1415927f
// Explosive collectables' items and explosive ammunition types.
#define AMMO_EXPLOSIVE_TYPES 0x98BE0u
#define REMOTE_MINE_TRIGGER_SFX 243
// Models whose vertices only fade, and the model whose charring is reversed.
#define MODEL_FADE_ONLY_A 38
#define MODEL_FADE_ONLY_B 39
#define MODEL_FADE_ONLY_C 85
#define MODEL_REVERSED 76
#define DEFORM_SQUASH 0.85f
#define DEFORM_TALL 60.0f
#define DEFORM_MID_CAP 40.0f
#define DEFORM_JITTER 80
#define DEFORM_CHAR_HIGH 90
#define DEFORM_CHAR_LOW 20
// The ray's far end, in model units.
#define FINDHIT_REACH 32767.0f
#define G_VTX 0x04
#define G_TRI4 0xB1
#define G_ENDDL 0xB8
#define G_TRI1 0xBF
#define G_SETTIMG 0xFD
// Vertex addresses below this are offsets into the node's vertex array; from here up they are used
// as pointers.
#define OBJ_PROGRAM_FLOOR 0x10000000u
// Upper limit for two walks: the commands scanList reads from one list and the nodes
// propobjFindHit visits.
#define OBJ_WALK_MAX 4096

// --- Switches ---------------------------------------------------------------------------

static s32 sDmgDbg = -1;

void objDamageResetForTest(void) { sDmgDbg = -1; }

// The environment is read once and the answer kept; -1 means not read yet. Unset, empty or "0"
// turns logging off, and objDamageResetForTest makes the next call read again.
static bool dmgDbgOn(void) {
    if (sDmgDbg < 0) {
        const char *v = getenv("QV_DMGDBG");
        sDmgDbg = v && *v && strcmp(v, "0") != 0;
    }
    return sDmgDbg != 0;
}

// --- Levels -------------------------------------------------------------------------------

s32 objGetDestroyedLevel(const ObjectRecord *obj) {
    // While the object is intact, maxdamage counts the damage taken and damage holds the capacity,
    // whatever the names suggest. Destruction sets the counter back to 0, and each further 4 units
    // is one level: 0 gives 1, 5.5 gives 2, 8.5 gives 3.
    if (!(obj->header.state & PROPSTATE_DESTROYED)) return 0;
    return ((s32)obj->maxdamage >> 2) + 1;
}

static bool objIntact(const ObjectRecord *obj) { return objGetDestroyedLevel(obj) == 0; }
// True through the whole first stage, until the counter reaches 4, and not just on the hit that
// destroys the object.
static bool objStagedAt1(const ObjectRecord *obj) {
    return (obj->header.state & PROPSTATE_DESTROYED) && objGetDestroyedLevel(obj) == 1;
}

void portDmgDbg(ObjectRecord *obj, f32 damage, s32 item, const char *label) {
    if (!obj || !dmgDbgOn()) return;
    printf("qv: dmg: f=%u ", (unsigned)g_PortFramesPumped);
    printf("%-8s type=%d model=%d item=%d hit=%.1f taken=%.1f cap=%.1f flags=%08x flags2=%08x mortal=%d "
           "destroyed=%d\n",
           label, obj->header.type, obj->obj, item, (double)damage, (double)obj->maxdamage, (double)obj->damage,
           obj->flags, obj->flags2, objIsMortal(obj), objGetDestroyedLevel(obj));
    fflush(stdout);
}

static void setAttacker(ObjectRecord *obj, s32 player) {
    // Only the low two bits are kept, so -1 is stored as player 3.
    obj->runtime_bitflags = (obj->runtime_bitflags & ~OBJ_ATTACKER_BITS) | (((u32)player & 3u) << OBJ_ATTACKER_SHIFT);
}

static PropRecord *rootOf(PropRecord *prop) {
    PropRecord *root = prop;
    for (s32 guard = 0; root && root->parent && guard < PROP_ACTIVE_MAX; guard++) root = root->parent;
    return root;
}

static void chrForgetHeldProp(ChrRecord *chr, PropRecord *prop);

static f32 randomFrac(void) { return (f32)randomGetNext() / 4294967296.0f; }

// --- Intake -------------------------------------------------------------------------------

static bool isCollectableKind(u32 kind) { return kind < 32 && ((OBJ_COLLECTABLE_KINDS >> kind) & 1u); }

static bool itemIsExplosive(s32 item) {
    return (item >= ITEM_GRENADE && item <= ITEM_REMOTEMINE) || item == ITEM_BOMBCASE || item == ITEM_PLASTIQUE ||
           item == ITEM_ROCKETROUND || item == ITEM_GRENADEROUND;
}

// Steps 2 to 4: true when the object takes the damage.
static bool damageAccepted(ObjectRecord *obj, f32 damage, s32 item) {
    // Item 0 is treated as explosion damage. A refusal can still have an effect: an explosive
    // collectable gets timer 0 and a magazine of explosive ammunition gets its detonate flag, with
    // no damage counted.
    const u32 kind = obj->header.type;
    if (kind == PROPDEF_GAS_RELEASING) {
        // Refusing damage in the first stage keeps kindResults from starting the gas effect again.
        if (objStagedAt1(obj)) return false;
        if (item != 0) {
            if (obj->flags & PROPFLAG_INVINCIBLE) return false;
            if (!objIsMortal(obj)) {
                portDmgDbg(obj, damage, item, "IMMORTAL");
                return false;
            }
            return true;
        }
        return !(obj->flags & PROPFLAG_IGNORE_EXPLOSIONS);
    }
    if (item == 0) {
        if (isCollectableKind(kind)) return (obj->flags & PROPFLAG_EXPLOSIONS_HURT_COLLECTABLE) != 0;
        return !(obj->flags & PROPFLAG_IGNORE_EXPLOSIONS);
    }
    if (obj->flags & PROPFLAG_INVINCIBLE) return false;
    if (kind == PROPDEF_COLLECTABLE) {
        WeaponObjRecord *w = (WeaponObjRecord *)obj;
        if (itemIsExplosive(w->weaponnum)) w->timer = 0;
        return false;
    }
    if (kind == PROPDEF_MAGAZINE) {
        const s32 type = ((AmmoCrateRecord *)obj)->ammoType;
        // The range test keeps the shift within 32 bits. Type 5 has its bit in the mask, type 10
        // does not.
        if (type >= 0 && type < 32 && ((AMMO_EXPLOSIVE_TYPES >> type) & 1u)) obj->flags |= PROPFLAG_MAGAZINE_DETONATE;
        return false;
    }
    if (!objIsMortal(obj)) {
        portDmgDbg(obj, damage, item, "IMMORTAL");
        return false;
    }
    return true;
}

// An intact object takes the scaled damage whole. A destroyed one takes at least 1 and no more
// than the distance to the next multiple of 4, so one hit cannot jump over a stage. At 5.5 that
// distance is 4 - 9 % 4 = 3, and a hit of 10 leaves 8.5.
static void addToCounter(ObjectRecord *obj, f32 damage) {
    if (objIntact(obj)) {
        obj->maxdamage += damage * OBJ_DAMAGE_SCALE;
        return;
    }
    const s32 c = 4 - ((s32)(obj->maxdamage + 4.0f) % 4);
    if (damage > (f32)c)
        obj->maxdamage += (f32)c;
    else
        obj->maxdamage += damage > 1.0f ? damage : 1.0f;
}

// Sets the children's drop type only; the detaching is done by objDrop. The budget ends the walk
// even if the sibling links loop.
static void markChildrenDropped(PropRecord *prop) {
    if (!prop) return;
    s32 budget = PROP_ACTIVE_MAX;
    for (PropRecord *c = prop->child; c && budget-- > 0; c = c->prev)
        if (c->parent) propobjSetDropped(c, DROPTYPE_DEFAULT);
}

// Step 8: one ammunition box from the crate's slots.
static void crateReleaseBox(MultiAmmoCrateRecord *crate) {
    // Starts at a random slot and goes round once, taking the first slot with a quantity and a
    // usable model. Nothing is made when there is none.
    const s32 start = (s32)(randomGetNext() % AMMO_CRATE_SLOTS);
    for (s32 k = 0; k < AMMO_CRATE_SLOTS; k++) {
        const s32 i = (start + k) % AMMO_CRATE_SLOTS;
        const AmmoCrateSlot &slot = crate->slots[i];
        if (slot.quantity == 0 || slot.modelnum == 0xFFFF) continue;
        if (slot.modelnum >= PROP_MODEL_COUNT) {
            // A setup file's model number past the table: nothing to make.
            printf("qv: dmg: crate slot %d model %d out of range - skipped\n", i, slot.modelnum);
            continue;
        }
        AmmoCrateRecord *box = ammocrateAllocate();
        if (!box) return;
        ammocrateInitBox(box, slot.modelnum, i + 1);
        PropRecord *boxProp = objInitWithAutoModel(&box->base);
        if (!boxProp) return;
        if (box->base.model) modelSetScale(box->base.model, box->base.model->scale * PitemZ_entries[slot.modelnum].scale);
        // The box is hung on the crate here, so the markChildrenDropped call that ends
        // objApplyDamage gives it a drop type like the other children.
        chrpropReparent(boxProp, crate->base.prop);
        return;
    }
}

// Runs after each accepted hit, except on glass that holds, so the first-stage actions repeat
// while the object stays in that stage.
static void kindResults(ObjectRecord *obj) {
    const bool at1 = objStagedAt1(obj);
    switch (obj->header.type) {
    case PROPDEF_CCTV:
        if (at1) obj->flags |= PROPFLAG_CCTV_DISABLED;
        break;
    case PROPDEF_MONITOR:
        if (at1) monitorBlankScreens(obj, 1);
        break;
    case PROPDEF_MULTI_MONITOR:
        if (at1) monitorBlankScreens(obj, 4);
        break;
    case PROPDEF_AUTOGUN:
        obj->flags |= PROPFLAG_AUTOGUN_DAMAGED;
        if (at1) obj->flags |= PROPFLAG_CCTV_DISABLED;
        break;
    case PROPDEF_ARMOUR: {
        BodyArmourRecord *a = (BodyArmourRecord *)obj;
        if (objIntact(obj)) {
            // What is left of the armour follows the unused capacity: capacity 100, taken 25 and
            // initial amount 0.8 leave 0.6. A capacity of 0 skips the division.
            if (obj->damage != 0.0f) a->amount = (obj->damage - obj->maxdamage) * a->initialamount.f / obj->damage;
        } else {
            a->amount = 0.0f;
        }
        break;
    }
    case PROPDEF_GAS_RELEASING:
        if (at1) init_trigger_toxic_gas_effect(&obj->runtime_pos);
        break;
    default:
        break;
    }
}

// The order matters: the attacker is noted even for a refused hit, the counter must grow before
// objExplode compares it with the capacity, and the kind's results and the dropping of children
// read the stage that objExplode leaves.
void objApplyDamage(ObjectRecord *obj, f32 damage, const coord3d *pos, s32 item, s32 player) {
    if (!obj) return;
    setAttacker(obj, player);
    portDmgDbg(obj, damage, item, "enter");
    if (!damageAccepted(obj, damage, item)) return;
    addToCounter(obj, damage);
    const u32 kind = obj->header.type;
    if (kind == PROPDEF_GLASS || kind == PROPDEF_TINTED_GLASS) {
        // Glass goes as soon as the damage taken reaches the capacity; other objects must exceed
        // it in objExplode.
        if (obj->maxdamage >= obj->damage) {
            objShatterGlass(obj);
        } else {
            if (objStagedAt1(obj)) markChildrenDropped(obj->prop);
            return;
        }
    } else {
        if (obj->prop && obj->prop->parent) propobjSetDropped(obj->prop, DROPTYPE_DEFAULT);
        // Called for every accepted hit on anything but glass; objExplode decides by itself
        // whether a stage was reached. A null pos is replaced here because the explosion code
        // reads through the pointer.
        objExplode(obj, pos ? pos : &obj->runtime_pos, player);
    }
    if (kind == PROPDEF_AMMO && objStagedAt1(obj) && obj->prop) crateReleaseBox((MultiAmmoCrateRecord *)obj);
    kindResults(obj);
    if (objStagedAt1(obj)) markChildrenDropped(obj->prop);
}

// Optional hook, called for each prop the blast reaches, children included, before the checks for
// a missing object and for held props.
ObjBlastWatch g_ObjBlastWatch;

// Damages the children before the object itself. An object held from setup takes nothing, and
// neither do its children, though its attacker is still recorded.
void maybe_detonate_object_and_its_children(PropRecord *prop, f32 damage, const coord3d *pos, s32 item, s32 owner) {
    if (g_ObjBlastWatch) g_ObjBlastWatch(prop, damage, item, owner);
    ObjectRecord *obj = prop ? prop->obj : nullptr;
    if (!obj) return;
    setAttacker(obj, owner);
    if (obj->runtime_bitflags & RUNTIMEBITFLAG_HELD_FROM_SETUP) return;
    s32 budget = PROP_ACTIVE_MAX;
    for (PropRecord *c = prop->child; c && budget-- > 0;) {
        // Fetched first, so the walk does not rely on the child's links after it has been damaged.
        PropRecord *prev = c->prev;
        maybe_detonate_object_and_its_children(c, damage, pos, item, owner);
        c = prev;
    }
    objApplyDamage(obj, damage, pos, item, owner);
}

void chrobjMaybeDetonateObjectIfFlags(ObjectRecord *obj, f32 damage, const coord3d *pos, s32 item, s32 owner) {
    if (obj && !(obj->flags2 & PROPFLAG2_IMMUNE_TO_GUNFIRE)) objApplyDamage(obj, damage, pos, item, owner);
}

// --- Destruction --------------------------------------------------------------------------

static s32 explosionTypeOf(const ObjectRecord *obj) {
    return obj->obj >= 0 && obj->obj < OBJ_EXPLOSION_DETAILS_ROWS ? object_explosion_details[obj->obj].TypeID : 0;
}

// An explosion at pos for the object, in the root's rooms: on the root's
// tile without a scorch (and marked) when the root keeps its own rooms or
// no walk reaches pos, else on the tile reached.
static void explodeFromRoot(ObjectRecord *obj, PropRecord *root, const coord3d *pos, s32 type, bool scorch,
                            s32 player) {
    StandTile *tile = root->stan;
    coord3d at = *pos;
    if ((root->flags & PROPFLAG_OWNROOMS) ||
        !walkTilesBetweenPoints_NoCallback(&tile, root->pos.x, root->pos.z, pos->x, pos->z)) {
        // Passes root->stan and not tile, because a failed walk may have moved tile along the way.
        explosionCreate(obj->prop, &at, root->stan, (s16)type, 0, player, root->rooms, 1);
        return;
    }
    explosionCreate(obj->prop, &at, tile, (s16)type, scorch, player, root->rooms, 0);
}

void objExplode(ObjectRecord *obj, const coord3d *pos, s32 player) {
    PropRecord *prop = obj->prop;
    PropRecord *root = prop ? rootOf(prop) : nullptr;
    // First destruction, which needs the counter strictly above the capacity. The counter restarts
    // at 0 and from then on measures damage to the wreck.
    if (obj->maxdamage > obj->damage && objIntact(obj)) {
        obj->header.state |= PROPSTATE_DESTROYED;
        obj->maxdamage = 0.0f;
        if (root && root->stan)
            explodeFromRoot(obj, root, pos, explosionTypeOf(obj), (obj->flags & PROPFLAG_NOSCORCH_MASK) == 0, player);
        if (obj->flags2 & PROPFLAG2_REMOVE_WHEN_DESTROYED) {
            obj->runtime_bitflags |= RUNTIMEBITFLAG_REMOVE;
            return;
        }
        objDeform(obj, 1);
        // An object still attached to a parent neither falls here nor brings down what stands on
        // it.
        if (!prop || root != prop) return;
        objDestroySupportedObjects(root, player);
        obj->runtime_bitflags |= RUNTIMEBITFLAG_DESTRUCTION_FALL;
        // An object resting on another gets the objFall call one time in three; the rest get it
        // each time.
        if (!(obj->runtime_bitflags & RUNTIMEBITFLAG_ONOBJECT) || randomGetNext() % 3 == 0) objFall(obj, player);
        return;
    }
    if (objIntact(obj)) return;
    const s32 s = (s32)(obj->maxdamage + 4.0f);
    // True while the counter is in the first unit of a band of four, such as 4 to just under 5.
    // addToCounter neither skips that unit nor adds less than 1 to a destroyed object, so hits
    // that come through it trigger each later band once.
    if (s % 4 == 0) {
        objDeform(obj, s / 4 + 1);
        if (root && root->stan)
            explodeFromRoot(obj, root, pos, EXPLOSIONTYPE_DEBRIS, (obj->flags & PROPFLAG_NOSCORCH_MASK) == 0, player);
    }
    if (objGetDestroyedLevel(obj) >= 1 && (obj->header.state & PROPSTATE_RESPAWN) && prop) {
        // The state byte takes the wrecked flag as it stood before this hit, because the flag
        // itself is set further down. Each hit on a destroyed object that respawns also restarts
        // its timer.
        obj->header.state = (u8)((obj->header.state & ~PROPSTATE_WRECK_COPY) |
                                 ((obj->runtime_bitflags & RUNTIMEBITFLAG_WRECKED) ? PROPSTATE_WRECK_COPY : 0));
        prop->timetoregen = OBJ_REGEN_TICKS;
    }
    // Above 11 means 8 or more units of damage since destruction, so the object stops colliding
    // from the third level on.
    if (s > 11) {
        obj->runtime_bitflags |= RUNTIMEBITFLAG_WRECKED;
        obj->flags &= ~PROPFLAG_COLLIDES;
    }
}

// --- Deformation --------------------------------------------------------------------------

static s32 deformSeed(const ObjectRecord *obj, s32 level) {
    // Six seeds per model in two sets: level 1 picks index 1 or 4 by a random bit. A zero seed, an
    // index outside the table or the debug flag gives a random one.
    const s32 idx = (randomGetNext() & 1) ? level : level + 3;
    s32 seed = 0;
    if (obj->obj >= 0 && obj->obj < OBJ_EXPLOSION_DETAILS_ROWS && idx >= 0 && idx < 6)
        seed = object_explosion_details[obj->obj].Seed[idx];
    if (seed == 0 || get_debug_explosioninfo_flag()) seed = (s32)randomGetNext();
    return seed;
}

// No room for a copy: squash the object along its up axis instead.
static void deformSquash(ObjectRecord *obj, u32 *rw, ModelNode *node) {
    // Going back to the model's own vertices releases the earlier copy; an object that had one is
    // also flagged for removal.
    const u32 own = (u32)(uintptr_t)node->Data->DisplayListCollision.Vertices;
    if (rw[0] != own) {
        vtxstore_free((Vertex *)(uintptr_t)rw[0]);
        rw[0] = own;
        obj->runtime_bitflags |= RUNTIMEBITFLAG_REMOVE;
    }
    for (s32 j = 0; j < 3; j++) obj->mtx.m[1][j] *= DEFORM_SQUASH;
    if (obj->obj == MODEL_REVERSED) return;
    ModelRoData_BoundingBoxRecord *box = chrobjGetBboxFromObjectRecord(obj);
    if (!box) return;
    // The bottom stays where it was: the squash lifts it by 15 % of its depth.
    const f32 drop = (1.0f - DEFORM_SQUASH) * obj->model->scale * box->ymin;
    // With scale 2 and ymin -100 the squash lifts the bottom by 30, so drop is -30 and both
    // positions go down by that much.
    obj->runtime_pos.y += drop;
    if (obj->prop) obj->prop->pos.y += drop;
}

// Word 0 of the node's writable data points at the vertices in use. Each deformation starts from
// those, so damage adds up, while the random draws are seeded from the model's original vertices.
void objDeform(ObjectRecord *obj, s32 level) {
    Model *model = obj->model;
    ModelNode *node = model ? vtxstoreObjectNode(model) : nullptr;
    if (!node) return;
    u32 *rw = modelGetNodeRwData(model, node);
    if (!rw) return;
    const ModelRoData_DisplayList_CollisionRecord &dl = node->Data->DisplayListCollision;
    const s32 n = dl.numVertices;
    if (n <= 0 || !dl.Vertices) return;
    const s32 seed = deformSeed(obj, level);
    // The decals would float off the moved vertices.
    if (obj->prop) explosionClearBulletImpactRoom(obj->prop);

    Vertex *copy = vtxstore_allocate(n, VTXSTORE_TYPE_DEFORM, (s32)(uintptr_t)model->obj, level);
    if (!copy) {
        deformSquash(obj, rw, node);
        return;
    }
    Vertex *cur = (Vertex *)(uintptr_t)rw[0];
    if (!cur) cur = dl.Vertices;
    if (cur != copy) memmove(copy, cur, (size_t)n * sizeof(Vertex));
    // Freed only after the copy was taken from it, and not when it is the model's own array.
    if (cur != dl.Vertices && cur != copy) vtxstore_free(cur);
    // The field is 32 bits wide, so the copy has to lie at an address that fits.
    rw[0] = (u32)(uintptr_t)copy;

    s32 ymin = copy[0].coord[1], ymax = ymin;
    for (s32 i = 1; i < n; i++) {
        if (copy[i].coord[1] < ymin) ymin = copy[i].coord[1];
        if (copy[i].coord[1] > ymax) ymax = copy[i].coord[1];
    }
    const f32 d = (f32)(ymax - ymin);
    f32 mid = (f32)(ymin + ymax) / 2.0f;
    f32 h = 1.0f;
    // Tall objects shrink: to 90 % up to level 2, beyond that by 60 units, so a height of 240 is
    // scaled by 0.75 to 180.
    if (d > DEFORM_TALL) h = level <= 2 ? 0.9f : (d - DEFORM_TALL) / d;
    // In a tall object this leaves more of its height above mid, where charring is likelier.
    if (level == 3 && mid > ymin + DEFORM_MID_CAP) mid = ymin + DEFORM_MID_CAP;
    const bool upright = obj->mtx.m[1][1] >= 0.0f;
    const bool fadeOnly = obj->obj == MODEL_FADE_ONLY_A || obj->obj == MODEL_FADE_ONLY_B || obj->obj == MODEL_FADE_ONLY_C;
    for (s32 i = 0; i < n; i++) {
        const Vertex &src = dl.Vertices[i];
        // Seeding from the original position gives vertices that share a position the same draws,
        // so they move together and the seams between faces stay closed.
        chrObjRandomSetSeed(seed + src.coord[0] + src.coord[1] + src.coord[2]);
        Vertex &v = copy[i];
        if (fadeOnly) {
            chrObjRandomGetNext();
            if (level == 1) v.rgba[3] = 0;
            continue;
        }
        bool high = v.coord[1] > mid;
        // An upside-down object has its high side reversed, so charring favours the part that is
        // on top in the world.
        if (!upright) high = !high;
        if (obj->obj == MODEL_REVERSED) high = !high;
        const u32 chance = high ? DEFORM_CHAR_HIGH : DEFORM_CHAR_LOW;
        if (chrObjRandomGetNext() % 100 < chance) {
            v.rgba[0] = v.rgba[1] = v.rgba[2] = 0;
            v.rgba[3] = 255;
        } else if (level == 1) {
            v.rgba[3] = 0;
        }
        // Scales the height about ymin, so the base stays put: with ymin 0 and h 0.75, 200 becomes
        // 150.
        f32 y = ((f32)v.coord[1] - (f32)ymin) * h + (f32)ymin;
        s32 xyz[3] = {v.coord[0], (s32)y, v.coord[2]};
        // Shifts each axis by -40 to 39. The height is then held at ymin or above, so the jitter
        // cannot push the object below its old bottom.
        for (s32 a = 0; a < 3; a++) xyz[a] += (s32)(chrObjRandomGetNext() % DEFORM_JITTER) - DEFORM_JITTER / 2;
        if (xyz[1] < ymin) xyz[1] = ymin;
        for (s32 a = 0; a < 3; a++) v.coord[a] = (s16)xyz[a];
    }
}

// --- Falling and supported objects ----------------------------------------------------------

void objFall(ObjectRecord *obj, s32 player) {
    setAttacker(obj, player);
    if ((obj->flags2 & PROPFLAG2_NOFALL) || !(obj->flags & PROPFLAG_MAYFALL)) return;
    // An object that is embedded or already has a projectile keeps the motion it has.
    if (obj->runtime_bitflags & (RUNTIMEBITFLAG_EMBEDDED | RUNTIMEBITFLAG_HASPROJECTILE)) return;
    Projectile *p = obj->prop ? objEnsureProjectile(obj->prop) : nullptr;
    if (!p) return;
    // Sideways speed lies within 0.83 either way on each axis, upward speed between 1.67 and 5.
    p->speed.x = -0.8333333f + 1.6666666f * randomFrac();
    p->speed.z = -0.8333333f + 1.6666666f * randomFrac();
    p->speed.y = 1.6666666f + 3.3333334f * randomFrac();
    coord3d angles = {{0.0f, 0.0f, 0.0f}};
    if (!(obj->flags2 & PROPFLAG2_FALLWITHOUTROTATION))
        for (s32 i = 0; i < 3; i++) angles.f[i] = -OBJ_PI / 320.0f + (OBJ_PI / 160.0f) * randomFrac();
    matrix_4x4_set_rotation_around_xyz(&angles, &p->mtx);
    p->flags |= PROJECTILEFLAG_AIRBORNE;
    obj->flags &= ~PROPFLAG_COLLIDES;
    obj->runtime_bitflags &= ~(u32)RUNTIMEBITFLAG_ONOBJECT;
}

// Drops what stands on prop: objects and weapons whose tile is in the same room, flagged as on an
// object, higher than prop and with their position inside its footprint. prop must have an object,
// since its height is read.
void objDestroySupportedObjects(PropRecord *prop, s32 player) {
    coord2d *poly = nullptr;
    s32 edges = 0;
    f32 top = 0.0f, bottom = 0.0f;
    objGetCollisionBounds(prop, &poly, &edges, &top, &bottom);
    if (edges <= 0 || !poly || !prop->stan) return;
    const s32 room = getTileRoom(prop->stan);
    s32 steps = 0;
    for (PropRecord *p = chrpropGetActiveTail(); p && ++steps <= PROP_ACTIVE_MAX; p = p->prev) {
        if (p == prop || (p->type != PROP_TYPE_OBJ && p->type != PROP_TYPE_WEAPON) || !p->obj || !p->stan) continue;
        if (getTileRoom(p->stan) != room) continue;
        ObjectRecord *o = p->obj;
        if (!(o->runtime_bitflags & RUNTIMEBITFLAG_ONOBJECT)) continue;
        if (!(o->runtime_pos.y > prop->obj->runtime_pos.y)) continue;
        if (!chrpropTestPointInPolygon(&o->runtime_pos, poly, edges)) continue;
        objFall(o, player);
    }
}

// --- Glass --------------------------------------------------------------------------------

void objShatterGlass(ObjectRecord *obj) {
    if (obj->prop) objClearBulletImpacts(obj->prop);
    ModelRoData_BoundingBoxRecord *box = chrobjGetBboxFromObjectRecord(obj);
    const Mtxf &m = obj->mtx;
    const coord3d x = {{m.m[0][0], m.m[0][1], m.m[0][2]}}, y = {{m.m[1][0], m.m[1][1], m.m[1][2]}},
                  z = {{m.m[2][0], m.m[2][1], m.m[2][2]}};
    if (box) glassShatterWindow(&obj->runtime_pos, &x, &y, &z, box->xmin, box->xmax, box->ymin, box->ymax);
    // The destroyed state with a counter of 0 is the first stage, which objApplyDamage tests after
    // this call to drop whatever hangs on the glass.
    obj->runtime_bitflags |= RUNTIMEBITFLAG_REMOVE;
    obj->header.state |= PROPSTATE_DESTROYED;
    obj->maxdamage = 0.0f;
}

// --- Bounce and drop ----------------------------------------------------------------------

// The object's moving record: its own projectile, or its embedment's.
static Projectile *movingRecordOf(ObjectRecord *obj) { return obj->prop ? objEnsureProjectile(obj->prop) : nullptr; }

static void randomSpin(Mtxf *m, f32 half) {
    coord3d angles;
    for (s32 i = 0; i < 3; i++) angles.f[i] = -half + 2.0f * half * randomFrac();
    matrix_4x4_set_rotation_around_xyz(&angles, m);
}

void objBounce(ObjectRecord *obj, const coord3d *dir) {
    Projectile *p = movingRecordOf(obj);
    if (!p) return;
    p->speed.x = -3.3333333f + 6.6666665f * randomFrac();
    p->speed.y = 3.3333333f + 3.3333333f * randomFrac();
    p->speed.z = -3.3333333f + 6.6666665f * randomFrac();
    randomSpin(&p->mtx, OBJ_PI / 64.0f);
    p->flags |= PROJECTILEFLAG_AIRBORNE;
    coord3d d = dir ? *dir : coord3d{{0.0f, 0.0f, 0.0f}};
    // dir is turned from camera space to world space. Only its x and z are added, so aiming up or
    // down leaves the random upward speed of 3.33 to 6.67 as it is.
    if (g_CurrentPlayer && g_CurrentPlayer->mtxcamtoworldf) mtx4RotateVecInPlace(g_CurrentPlayer->mtxcamtoworldf, &d);
    p->speed.x += 3.3333333f * d.x;
    p->speed.z += 3.3333333f * d.z;
    p->ownerprop = getCurrentPlayerProp();
    p->unk90 = 1;
}

// Only records how the prop is to leave; dropMotion reads the type when objDrop runs. Without a
// moving record the request is lost.
void propobjSetDropped(PropRecord *prop, s32 droptype) {
    if (!prop || !prop->obj) return;
    Projectile *p = movingRecordOf(prop->obj);
    if (p) p->droptype = droptype;
}

void objDetach(PropRecord *prop) {
    ObjectRecord *obj = prop->obj;
    // Kept because the holder is needed after chrpropDetach, to clear its hands and hat.
    PropRecord *parent = prop->parent;
    chrpropDetach(prop);
    if (obj->model) {
        obj->model->attachedto = nullptr;
        obj->model->attachedto_objinst = nullptr;
    }
    obj->runtime_bitflags &= ~RUNTIMEBITFLAG_HELD_FROM_SETUP;
    if (parent && (parent->type == PROP_TYPE_CHR || parent->type == PROP_TYPE_VIEWER))
        chrForgetHeldProp(chrFromProp(parent), prop);
}

// Start motion by the drop type.
static void dropMotion(Projectile *p, PropRecord *parent) {
    // Surrender and thrown-grenade drops need a character as parent, since they take its heading.
    // With another kind of parent those types end in the random motion at the bottom.
    ChrRecord *chr = parent->type == PROP_TYPE_CHR ? chrFromProp(parent) : nullptr;
    const f32 a = chr && chr->model ? getsubroty(chr->model) : 0.0f;
    if (chr && p->droptype == DROPTYPE_SURRENDER) {
        p->speed = {{1.6666666f * sinf(a), -0.8333333f * randomFrac(), 1.6666666f * cosf(a)}};
        randomSpin(&p->mtx, OBJ_PI / 128.0f);
    } else if (chr && p->droptype == DROPTYPE_THROWGRENADE) {
        p->speed = {{13.333333f * sinf(a), 6.6666665f, 13.333333f * cosf(a)}};
        randomSpin(&p->mtx, OBJ_PI / 128.0f);
        p->flags |= PROJECTILEFLAG_THROWN;
    } else if (p->droptype == DROPTYPE_HAT) {
        PropRecord *me = getCurrentPlayerProp();
        // The hat flies away from the current player. u and w are separate draws, so the direction
        // varies a little; without a player prop the angle is 0 and it goes towards +z.
        const f32 ang = me ? atan2f(parent->pos.x - me->pos.x, parent->pos.z - me->pos.z) : 0.0f;
        const f32 u = 3.3333333f + 3.3333333f * randomFrac();
        const f32 v = 3.3333333f * randomFrac();
        const f32 w = 3.3333333f + 3.3333333f * randomFrac();
        p->speed = {{u * sinf(ang), v, w * cosf(ang)}};
        randomSpin(&p->mtx, OBJ_PI / 32.0f);
    } else {
        objRandomVelocityAndSpin(&p->speed, &p->mtx);
    }
}

// The line from the root to the start point is unobstructed and the point
// has room for the object; *tile becomes the point's tile.
static bool dropPlaceIsFree(PropRecord *root, StandTile **tile, const coord3d *at, f32 width, bool thrown) {
    // On failure *tile is left alone. A thrown object leaves doors out of both tests, and width
    // serves as the radius and as the reach above and below the point.
    if (!*tile) return false;
    u32 types = CDTYPE_OBJS | CDTYPE_PLAYERS | CDTYPE_CHRS | CDTYPE_PATHBLOCKER;
    if (!thrown) types |= CDTYPE_DOORS;
    const f32 top = at->y + width, bottom = at->y - width;
    StandTile *cursor = *tile;
    if (!stanTestLineUnobstructed(&cursor, root->pos.x, root->pos.z, at->x, at->z, types, top, bottom, top, bottom))
        return false;
    // The volume test works on its own copy, so the tile handed back is the one the line test
    // reached.
    StandTile *vol = cursor;
    if (!stanTestVolume(&vol, at->x, at->z, width, types, top, bottom)) return false;
    *tile = cursor;
    return true;
}

// The character no longer holds the prop in a hand.
static void chrForgetHeldProp(ChrRecord *chr, PropRecord *prop) {
    if (!chr) return;
    for (s32 hand = 0; hand < 2; hand++) {
        if (chr->weapons_held[hand] != prop) continue;
        chr->weapons_held[hand] = nullptr;
        weaponSetGunfireVisible(prop, 0);
    }
    chrForgetHat(chr, prop);
}

s32 objDrop(PropRecord *prop) {
    // Returns 1 when the prop has left its parent, and 0 without an object, a parent or a
    // projectile.
    ObjectRecord *obj = prop ? prop->obj : nullptr;
    if (!obj) return 0;
    if ((obj->runtime_bitflags & RUNTIMEBITFLAG_EMBEDDED) && obj->embedment && obj->embedment->projectile) {
        Embedment *e = obj->embedment;
        Projectile *p = e->projectile;
        p->flags |= PROJECTILEFLAG_AIRBORNE;
        // The projectile is unhooked before the embedment is freed, because the object goes on
        // using it; the two flags change places to match.
        e->projectile = nullptr;
        embedmentFree(e);
        obj->projectile = p;
        obj->runtime_bitflags = (obj->runtime_bitflags & ~(u32)RUNTIMEBITFLAG_EMBEDDED) | RUNTIMEBITFLAG_HASPROJECTILE;
    }
    PropRecord *parent = prop->parent;
    if (!parent || !(obj->runtime_bitflags & RUNTIMEBITFLAG_HASPROJECTILE) || !obj->projectile) return 0;
    Projectile *p = obj->projectile;
    p->flags |= PROJECTILEFLAG_AIRBORNE;
    p->ownerprop = parent;
    // Needs the parent, so it comes before objDetach, and its thrown flag must be set before the
    // test for a free place reads it.
    dropMotion(p, parent);

    PropRecord *root = rootOf(prop);
    coord3d start = root->pos;
    StandTile *tile = root->stan;
    Mtxf m;
    const f32 scale = obj->model ? obj->model->scale : 1.0f;
    matrix_4x4_set_identity(&m);
    for (s32 i = 0; i < 3; i++) m.m[i][i] = scale;
    // The drawn placement is used only for an on-screen prop; otherwise the prop starts at the
    // root's position with a matrix that only scales.
    Mtxf *rootMtx = obj->model && (prop->flags & PROPFLAG_ONSCREEN) ? getsubmatrix(obj->model) : nullptr;
    if (rootMtx && g_CurrentPlayer && g_CurrentPlayer->mtxcamtoworldf) {
        matrix_4x4_multiply(g_CurrentPlayer->mtxcamtoworldf, rootMtx, &m);
        const coord3d at = {{m.m[3][0], m.m[3][1], m.m[3][2]}};
        prop->zDepth = -rootMtx->m[3][2];
        const f32 width = obj->header.type == PROPDEF_KEY ? OBJ_WIDTH_KEY : OBJ_WIDTH_DEFAULT;
        // The root's collision is off during the test so that the holder does not block its own
        // drop, and it must come back on whatever the result.
        propSetCollisionEnabled(root, 0);
        StandTile *t = root->stan;
        const bool clear = dropPlaceIsFree(root, &t, &at, width, (p->flags & PROJECTILEFLAG_THROWN) != 0);
        propSetCollisionEnabled(root, 1);
        if (clear) {
            start = at;
            tile = t;
        } else {
            // When blocked, the root's x and z keep the prop over the root's tile, at the height
            // where it was drawn.
            start = {{root->pos.x, at.y, root->pos.z}};
        }
    }
    objDetach(prop);
    chrpropActivate(prop);
    chrpropEnable(prop);
    prop->pos = obj->runtime_pos = start;
    prop->stan = tile;
    m.m[3][0] = m.m[3][1] = m.m[3][2] = 0.0f;
    obj->mtx = m;
    if (obj->flags & PROPFLAG_ILLUMINATED) {
        memcpy(obj->shadecol, obj->nextcol, 4);
    } else {
        objSetShadeFromTile(prop, obj->nextcol);
        memcpy(obj->shadecol, obj->nextcol, 4);
    }
    setupUpdateObjectRoomPosition(obj);
    return 1;
}

// Leaves prop itself in place. Grandchildren go before their parent, while rootOf can still climb
// from them to the holder at the top. The sibling is fetched first because objDrop detaches the
// child.
void objDropRecursively(PropRecord *prop) {
    s32 budget = PROP_ACTIVE_MAX;
    for (PropRecord *c = prop->child; c && budget-- > 0;) {
        PropRecord *prev = c->prev;
        objDropRecursively(c);
        objDrop(c);
        c = prev;
    }
}

void trigger_remote_mine_detonation(void) {
    g_RemoteMineOwnerTriggerFlag |= 1u << (get_cur_playernum() & 3);
    sndPlaySfx(g_sfxBankPtr, REMOTE_MINE_TRIGGER_SFX, nullptr);
}

// --- Ray tests ----------------------------------------------------------------------------

static s32 truncInt(f32 v) {
    // NaN gives 0 and values out of range give the nearest limit, since casting them directly is
    // undefined.
    if (!(v > -2147483648.0f)) return v != v ? 0 : INT32_MIN;
    if (v >= 2147483648.0f) return INT32_MAX;
    return (s32)v;
}

// Keeps the span of the ray that lies inside the ranges of all three axes. From x 0 with direction
// 2, a box from 4 to 10 gives the span 2 to 5. It is a miss when the span is empty or lies wholly
// behind the start.
static bool rayMeetsBox(const coord3d *from, const coord3d *dir, const f32 *lo, const f32 *hi) {
    f32 t0 = -3e38f, t1 = 3e38f;
    for (s32 a = 0; a < 3; a++) {
        if (dir->f[a] == 0.0f) {
            if (from->f[a] < lo[a] || from->f[a] > hi[a]) return false;
            continue;
        }
        f32 u = (lo[a] - from->f[a]) / dir->f[a], v = (hi[a] - from->f[a]) / dir->f[a];
        if (u > v) {
            const f32 t = u;
            u = v;
            v = t;
        }
        if (u > t0) t0 = u;
        if (v < t1) t1 = v;
        if (t0 > t1) return false;
    }
    return t1 >= 0.0f;
}

// Reads the list in order, keeping the latest vertex load and texture, and overwrites hit whenever
// a triangle is nearer than *best. bgTestHitOnObj shares best between its two lists, so hit ends
// with the nearest of both.
static bool scanList(const coord3d *from, const coord3d *to, const coord3d *dir, Gfx *gdl, Vertex *vertices,
                     HitThing *hit, u64 *best) {
    if (!gdl) return false;
    static const coord3d zero = {{0.0f, 0.0f, 0.0f}};
    Vertex *base = nullptr;
    u32 slot = 0;
    s32 tex = -1;
    bool found = false;
    for (s32 i = 0; i < OBJ_WALK_MAX; i++) {
        Gfx *cmd = &gdl[i];
        const u32 op = cmd->w0 >> 24;
        if (op == G_ENDDL) break;
        if (op == G_SETTIMG) {
            tex = (s32)(cmd->w1 & 0xFFFF);
            continue;
        }
        if (op == G_VTX) {
            const u32 addr = cmd->w1;
            // Vertices below slot belong to an earlier load that base does not cover, so triangles
            // that use them are skipped below.
            slot = (cmd->w0 >> 16) & 0xF;
            base = addr < OBJ_PROGRAM_FLOOR ? (vertices ? (Vertex *)((u8 *)vertices + (addr & 0xFFFFFF)) : nullptr)
                                            : (Vertex *)(uintptr_t)addr;
            continue;
        }
        const s32 tris = op == G_TRI1 ? 1 : op == G_TRI4 ? 4 : 0;
        if (!base) continue;
        for (s32 k = 0; k < tris; k++) {
            u32 idx[3];
            if (op == G_TRI1) {
                // G_TRI1 stores each index times 10: a byte of 30 is vertex 3.
                idx[0] = ((cmd->w1 >> 16) & 0xFF) / 10;
                idx[1] = ((cmd->w1 >> 8) & 0xFF) / 10;
                idx[2] = (cmd->w1 & 0xFF) / 10;
            } else {
                // G_TRI4 packs 4-bit indices: triangle 1 takes bits 8-11 and 12-15 of w1 and bits
                // 4-7 of w0.
                idx[0] = (cmd->w1 >> (8 * k)) & 0xF;
                idx[1] = (cmd->w1 >> (8 * k + 4)) & 0xF;
                idx[2] = (cmd->w0 >> (4 * k)) & 0xF;
                if (idx[0] == 0 && idx[1] == 0 && idx[2] == 0) continue; // unused slot of the command
            }
            const Vertex *v[3];
            bool ok = true;
            for (s32 j = 0; j < 3; j++) {
                ok = ok && idx[j] >= slot;
                v[j] = ok ? base + (idx[j] - slot) : nullptr;
            }
            if (!ok) continue;
            f32 lo[3], hi[3];
            for (s32 a = 0; a < 3; a++) {
                lo[a] = hi[a] = v[0]->coord[a];
                for (s32 j = 1; j < 3; j++) {
                    if (v[j]->coord[a] < lo[a]) lo[a] = v[j]->coord[a];
                    if (v[j]->coord[a] > hi[a]) hi[a] = v[j]->coord[a];
                }
            }
            if (!rayMeetsBox(from, dir, lo, hi)) continue;
            HitThing h = {};
            if (!intersectRayTriangle(v[0], v[1], v[2], &zero, from, to, dir, &h)) continue;
            u64 d = 0;
            for (s32 a = 0; a < 3; a++) {
                const s64 e = (s64)truncInt(h.hitpos.f[a]) - truncInt(from->f[a]);
                d += (u64)(e * e);
            }
            // Distances are squared, from coordinates cut to whole units: offsets of 30, 40 and 0
            // give 2500. On a tie the earlier triangle stays.
            if (d >= *best) continue;
            *best = d;
            found = true;
            hit->hitpos = h.hitpos;
            hit->normal = h.normal;
            hit->vtx0 = (Vertex *)v[0];
            hit->vtx1 = (Vertex *)v[1];
            hit->vtx2 = (Vertex *)v[2];
            hit->tricmd = cmd;
            hit->texturenum = (s16)tex;
            // 0 marks a single-triangle command; 1 to 4 tell which triangle of a G_TRI4 was hit.
            hit->unk28 = (s16)(op == G_TRI1 ? 0 : k + 1);
        }
    }
    return found;
}

s32 bgTestHitOnObj(const coord3d *rayPos, const coord3d *rayEnd, const coord3d *rayDir, Gfx *gdl, Gfx *gdl2,
                   Vertex *vertices, HitThing *hit) {
    // The limit is a squared distance, so a hit 65536 or more units away does not count.
    u64 best = 1ull << 32;
    bool found = scanList(rayPos, rayEnd, rayDir, gdl, vertices, hit, &best);
    // The second list is scanned even after a hit, as it may hold a nearer one.
    if (scanList(rayPos, rayEnd, rayDir, gdl2, vertices, hit, &best)) found = true;
    return found;
}

// Returns at the first node in tree order that is hit, so later nodes are not searched for a
// nearer hit. The ray must be in the space that the model's render matrices map to, and a node
// without such a matrix is passed over.
s32 propobjFindHit(Model *model, ModelNode *startNode, coord3d *rayPos, coord3d *rayDir, HitThing *hit,
                   s32 *dstmtxindex, ModelNode **dstnode) {
    if (!model || !startNode) return 0;
    Mtxf *last = nullptr;
    coord3d from = {}, dir = {}, to = {};
    s32 steps = 0;
    ModelNode *n = startNode;
    while (n && modelPtrUsable(n) && ++steps <= OBJ_WALK_MAX) {
        const s32 kind = MODELNODE_KIND(n);
        if (kind == MODELNODE_OPCODE_LOD) modelApplyDistanceRelations(model, n);
        else if (kind == MODELNODE_OPCODE_SWITCH) modelApplyToggleRelations(model, n);
        else if (kind == MODELNODE_OPCODE_HEAD) modelApplyHeadRelations(model, n);
        Gfx *g1 = nullptr, *g2 = nullptr;
        Vertex *verts = nullptr;
        if (kind == MODELNODE_OPCODE_DL && modelPtrUsable(n->Data)) {
            g1 = n->Data->DisplayList.Primary;
            g2 = n->Data->DisplayList.Secondary;
            verts = n->Data->DisplayList.Vertices;
        } else if (kind == MODELNODE_OPCODE_DLCOLLISION && modelPtrUsable(n->Data)) {
            // The writable record holds the vertices in use, so a deformed object is hit where its
            // moved vertices are.
            u32 *rw = modelGetNodeRwData(model, n);
            verts = rw ? (Vertex *)(uintptr_t)rw[0] : n->Data->DisplayListCollision.Vertices;
            g1 = rw ? (Gfx *)(uintptr_t)rw[1] : n->Data->DisplayListCollision.Primary;
        }
        if (g1 || g2) {
            const s32 index = modelFindNodeMtxIndex(n, 0);
            Mtxf *m = model->render_pos && index >= 0 ? &model->render_pos[index] : nullptr;
            // Successive nodes with the same matrix reuse the ray already brought into model
            // space, which saves inverting it again.
            if (m && m != last) {
                last = m;
                Mtxf inv;
                matrix_4x4_invert(m, &inv);
                from = *rayPos;
                mtx4TransformVecInPlace(&inv, &from);
                dir = *rayDir;
                mtx4RotateVecInPlace(&inv, &dir);
                // The reach is counted in lengths of dir, so it equals 32767 model units only when
                // dir has unit length in model space.
                to = {{from.x + dir.x * FINDHIT_REACH, from.y + dir.y * FINDHIT_REACH, from.z + dir.z * FINDHIT_REACH}};
            }
            if (m && bgTestHitOnObj(&from, &to, &dir, g1, g2, verts, hit)) {
                if (dstmtxindex) *dstmtxindex = index;
                if (dstnode) *dstnode = n;
                return 1;
            }
        }
        n = modelTreeNext(n, startNode, true);
    }
    return 0;
}

// Indexed by the object's model number, which explosionTypeOf and deformSeed check against the row
// count first. A zero seed makes deformSeed draw a random one.
const ExplosionDetailsRecord object_explosion_details[OBJ_EXPLOSION_DETAILS_ROWS] = OBJ_EXPLOSION_DETAILS_INIT;
