// The player's shots against characters: the hit test, the nearest hit's
// effects, puffs, blood stains, stray-shot parts and dropped items.
#include "game/chr/chrshothit.h"

#include <math.h>
#include <string.h>

#include "deb.h"
#include "game/chr/chranim.h"
#include "game/chr/chrdamage.h"
#include "game/level/glass.h"
#include "game/level/stan.h"
#include "game/model/image.h"
#include "game/model/modelfile.h"
#include "game/model/modelhit.h"
#include "game/model/modelinst.h"
#include "game/model/modelmatrix.h"
#include "game/model/texdl.h"
#include "game/model/vtxstore.h"
#include "game/player/cheat.h"
#include "game/player/gunfire.h"
#include "game/player/impact.h"
#include "game/player/items.h"
#include "game/player/player.h"
#include "game/prop/effects.h"
#include "game/prop/objdamage.h"
#include "game/prop/projectile.h"
#include "game/prop/prop.h"
#include "port_gfx_game.h"
#include "port_settings.h"
#include "random.h"

// An attached object with this flag stays with a character's other items.
#define SH_KEEP_WITH_CARRIER 0x2000u

// Takes a player's shot from candidate to consequence. chrTestHit narrows down the characters and
// registers a hit, and chrHandleBulletHit turns a BulletHit into a tracer end, puffs, damage and
// then a decal or a stain. Both work in camera space, with forward along negative z, and shToWorld
// carries points out of it. Stains end in shStain, which paints vertex copies belonging to one
// model instead of the file's shared ones. The stray-shot query brings a world ray into camera
// space so that it can use the same part search, shFindPart.
s32 g_PortStrayHitByModel;
ChrStainWatch g_ChrStainWatch;
s32 g_ChrBloodChainReports;
// Limits the audit report to the first broken chain, while g_ChrBloodChainReports goes on
// counting.
static bool sChainReported;

void chrShotHitResetReports(void) {
    sChainReported = false;
    g_ChrBloodChainReports = 0;
}

// --- The part search -----------------------------------------------------------------------------

// The first part the ray (camera space) meets in the character's hit-entry
// list. A gun or a hat counts only when the ray meets one of its triangles
// (then *hit, *mtxindex and *dlnode describe it); otherwise the search goes
// on past it. 0 when nothing is met.
static s32 shFindPart(ChrRecord *chr, coord3d *start, coord3d *dir, Model **model, ModelNode **node, HitThing *hit,
                      s32 *mtxindex, ModelNode **dlnode) {
    // A local cursor that the searches are given by address, so the list head in field_20 is not
    // changed by them.
    ModelHitEntry *entry = chr->field_20;
    *model = nullptr;
    *node = nullptr;
    if (!entry) return 0;
    s32 part = modelHitEntriesFindRayHit(&entry, start, dir, model, node);
    // The count bounds the search, so a hit list that loops back on itself cannot hang the game.
    for (s32 guard = 0; guard < MODEL_HIT_ENTRY_COUNT && (part == HIT_GUN || part == HIT_HAT); guard++) {
        if (*model && *node && propobjFindHit(*model, *node, start, dir, hit, mtxindex, dlnode)) return part;
        if (!entry) return 0;
        part = probably_damage_detail_blood_effect_related(&entry, start, dir, model, node);
    }
    // The loop can also run out of turns with a gun or hat still in part. That becomes 0, so
    // neither is ever reported without a struck triangle.
    return part > 0 && part != HIT_GUN && part != HIT_HAT ? part : 0;
}

// --- The hit test --------------------------------------------------------------------------------

// How far a held weapon reaches beyond the body.
static f32 shHandReach(ChrRecord *chr, s32 hand) {
    PropRecord *w = chr->weapons_held[hand];
    // An empty hand, or a weapon without an object or model, adds no reach.
    if (!w || portPtrLooksBad(w) || !w->obj || !w->obj->model) return 0.0f;
    // The weapon's size is multiplied by the character's scale, since it is held by a body drawn
    // at that scale.
    const f32 r = chr->model->scale * getinstsize(w->obj->model);
    return r > 0.0f ? r : 0.0f;
}

// Runs the cheap tests first (state, depth, bounding sphere) and searches the parts only for what
// is left. Nothing is damaged here; a hit is only handed to chrpropAddBulletHit.
void chrTestHit(PropRecord *prop, ShotData *shot) {
    ChrRecord *chr = prop && shot ? chrFromProp(prop) : nullptr;
    if (!chr || !chr->model) return;
    Model *model = chr->model;
    // 1.
    if (chr->actiontype == ACT_DEAD || !(prop->flags & PROPFLAG_ONSCREEN)) return;
    // Compares the near side of the character with the shot's reach. At depth 1000 and size 100
    // the near side is 900, so a maxdist of 900 is already too short.
    if (!(shot->maxdist > prop->zDepth - getinstsize(model))) return;
    // 2.
    Mtxf *root = getsubmatrix(model);
    // Without a root matrix the character has no position in camera space to test against.
    if (!root) return;
    const f32 r0 = shHandReach(chr, 0), r1 = shHandReach(chr, 1);
    // Both weapons are measured from the same centre, so only the longer reach counts: 30 and 50
    // widen the sphere by 50, not 80.
    const f32 radius = getinstsize(model) + (r0 > r1 ? r0 : r1);
    const coord3d centre = {{root->m[3][0], root->m[3][1], root->m[3][2]}};
    if (!projectileTestPropBoundingSphere(&shot->viewOrigin, &shot->viewDir, &centre, radius)) return;
    // 3.
    coord3d start = shot->viewOrigin, dir = shot->viewDir;
    Model *hitModel = nullptr;
    ModelNode *hitNode = nullptr, *dlnode = nullptr;
    HitThing hit = {};
    s32 mtxindex = 0;
    const s32 part = shFindPart(chr, &start, &dir, &hitModel, &hitNode, &hit, &mtxindex, &dlnode);
    // 4.
    if (part > 0 && hitModel && hitNode) {
        if (Mtxf *m = modelFindNodeMtx(hitModel, hitNode, 0)) {
            // The depth comes from the distance to the struck joint, laid along the ray, and not
            // from the exact point struck. With the origin at 0, a joint 500 away and a viewDir.z
            // of -0.8, the depth is 400.
            const f32 dx = m->m[3][0] - shot->viewOrigin.x, dy = m->m[3][1] - shot->viewOrigin.y,
                      dz = m->m[3][2] - shot->viewOrigin.z;
            const f32 d = sqrtf(dx * dx + dy * dy + dz * dz);
            const f32 depth = -(shot->viewOrigin.z + d * shot->viewDir.z);
            if (shot->maxdist > depth)
                chrpropAddBulletHit(shot, prop, depth, part, hitNode, &hit, mtxindex, dlnode, hitModel, 1, 0);
        }
    }
    // 5. The shot goes on past the character.
    if (shot->maxdist >= prop->zDepth) {
        // Set for a struck character as well as for one the shot merely passed, as long as the
        // sphere test succeeded.
        chr->chrflags |= CHRFLAG_NEAR_MISS;
        chr->numclosearghs = (s8)(chr->numclosearghs + 1);
    }
}

// --- The hit -------------------------------------------------------------------------------------

static f32 shLength(const coord3d &v) { return sqrtf(v.x * v.x + v.y * v.y + v.z * v.z); }

// A camera-space point scaled along its own ray, in world space.
static coord3d shToWorld(const coord3d &view, f32 scale) {
    // The camera is the origin here, so scaling slides the point along its line of sight and has
    // to come before the transform. With no matrix, out keeps the scaled camera-space point.
    coord3d p = {{view.x * scale, view.y * scale, view.z * scale}}, out = p;
    if (Mtxf *v2w = currentPlayerGetViewToWorldMtxf()) matrix_4x4_transform_vector(v2w, &p, &out);
    return out;
}

// Room 0 stands in when the prop is missing or has no tile.
static s16 shPropRoom(PropRecord *prop) { return (s16)(prop && prop->stan ? getTileRoom(prop->stan) : 0); }

// Separates the held items that a shot knocks loose and damages from those that only get a decal.
static bool shIsExplosiveItem(s32 item) {
    switch (item) {
    case ITEM_GRENADE:
    case ITEM_TIMEDMINE:
    case ITEM_PROXIMITYMINE:
    case ITEM_REMOTEMINE:
    case ITEM_BOMBCASE:
    case ITEM_ROCKETROUND:
    case ITEM_GRENADEROUND: return true;
    default: return false;
    }
}

// A bullet-impact decal where the shot met a held model's triangle.
static void shDecal(const BulletHit *hit, PropRecord *on) {
    const s32 surface = hit->hit.texturenum >= 0 ? shotSurfaceOfTexture(hit->hit.texturenum) : 0;
    const image_sound *set = &g_HitTypeSounds[surface];
    // An empty image set has to leave here, because the modulo below would divide by zero.
    if (set->thing2_len <= 0 || !set->thing2) return;
    const s16 image = set->thing2[randomGetNext() % (u32)set->thing2_len];
    explosionCreateBulletImpact(&hit->hit.hitpos, &hit->hit.normal, image, 1, on, (s8)hit->room, 0);
}

// The back puff is placed from the camera-space hit, while front arrives already in world space
// and is used as it is.
void chrCreateHitPuffs(PropRecord *prop, s32 hitpart, const coord3d *hitvec, const coord3d *front) {
    const ChrHitReaction *row = chrHitReactionRow(hitpart);
    if (!row || !hitvec) return;
    const s16 room = shPropRoom(prop);
    const f32 len = shLength(*hitvec);
    // Bit 4 is clear in half of the draws, so a part with back puffs shows them every second time
    // on average. The length test keeps the division below from dividing by zero.
    if (row->backImpactPuffCount && !(randomGetNext() & 4) && len > 0.0f) {
        // Lies 42 units beyond the hit: at a length of 420 the scale is 1.1 and the puff stands at
        // 462.
        const coord3d back = shToWorld(*hitvec, CHR_PUFF_OFFSET / len + 1.0f);
        bullet_spark_create(&back, row->backImpactPuffCount, row->backImpactPuffSize, room);
    }
    if (row->impactPuffCount && front) bullet_spark_create(front, row->impactPuffCount, row->impactPuffSize, room);
}

// The order matters: tracer and puffs come before the damage call, so a hit that call refuses
// still shows them but leaves no decal or stain.
void chrHandleBulletHit(ShotData *shot, BulletHit *hit) {
    if (!shot || !hit || !hit->prop) return;
    PropRecord *prop = hit->prop;
    ChrRecord *chr = chrFromProp(prop);
    if (!chr || !chr->model) return;
    // 1. The hit in camera space, and the tracers' end 42 units before it.
    const f32 t = hit->dist;
    const coord3d &o = shot->viewOrigin, &d = shot->viewDir;
    // Turns the depth into steps along the ray. A depth of 100 with d.z at -0.5 gives k = -200,
    // which puts H 200 units along the ray. A d.z of 0 leaves x and y at the origin's.
    const f32 k = d.z != 0.0f ? t / d.z : 0.0f;
    const coord3d H = {{o.x - d.x * k, o.y - d.y * k, o.z - t}};
    const f32 len = shLength(H);
    // A hit 420 units away is scaled by 0.9 and ends the tracer at 378. A zero length keeps scale
    // 1 and avoids the division.
    const coord3d F = shToWorld(H, len > 0.0f ? 1.0f - CHR_PUFF_OFFSET / len : 1.0f);
    gunSetTracerTarget(&F);
    // 2. and 3.
    recall_joy2_hits_edit_detail_edit_flag(shot->weapon, prop, -1);
    chrCreateHitPuffs(prop, hit->hitpart, &H, &F);
    // 4.
    if (!handles_shot_actors(chr, hit->hitpart, &shot->dir, shot->weapon, 1)) return;
    // 5.
    if (hit->hitpart == HIT_GUN) {
        // The hand is found by comparing the struck model with the model each hand holds, and the
        // first match ends the search.
        for (s32 h = 0; h < 2; h++) {
            PropRecord *w = chr->weapons_held[h];
            if (!w || portPtrLooksBad(w) || !w->obj || w->obj->model != hit->model) continue;
            const s32 item = w->type == PROP_TYPE_WEAPON ? ((WeaponObjRecord *)w->weapon)->weaponnum : 0;
            if (shIsExplosiveItem(item)) {
                // The weapon is marked dropped and the carrier flagged, as in chrDropItems, before
                // the object takes its damage.
                propobjSetDropped(w, DROPTYPE_DEFAULT);
                chr->hidden |= CHRHIDDEN_DROP_HELD_ITEMS;
                // Scale 1 gives the hit itself, not the tracer's end 42 units in front of it.
                const coord3d at = shToWorld(H, 1.0f);
                objApplyDamage(w->obj, gunItemGetDestructionAmount(shot->weapon), &at, shot->weapon,
                               get_cur_playernum());
            } else {
                shDecal(hit, w);
            }
            break;
        }
        // A shot on a gun ends here, so it never stains the body.
        return;
    }
    if (hit->hitpart == HIT_HAT) {
        PropRecord *hat = chr->handle_positiondata_hat;
        if (hat && !portPtrLooksBad(hat)) shDecal(hit, hat);
        return;
    }
    // The body: a stain half a joint deeper than the hit, in the joint's space.
    Model *model = hit->model ? hit->model : chr->model;
    // A hit without a node, or a node without a matrix, gets no stain, as there is no joint space
    // to place it in.
    Mtxf *m = hit->node ? modelFindNodeMtx(model, hit->node, 0) : nullptr;
    if (!m) return;
    const f32 s = getjointsize(model, hit->node) * 0.5f;
    // The offset from the joint's centre is stretched by half, so a point 4 units out on one axis
    // goes to 6 before the ray term is subtracted.
    coord3d q = {{H.x + (H.x - m->m[3][0]) * 0.5f - d.x * s, H.y + (H.y - m->m[3][1]) * 0.5f - d.y * s,
                  H.z + (H.z - m->m[3][2]) * 0.5f - d.z * s}};
    Mtxf inv;
    // The collision vertices are stored in the joint's space, so q has to be taken out of camera
    // space before distances are compared.
    matrix_4x4_set_inverse_rotation_and_translation(m, &inv);
    mtx4TransformVecInPlace(&inv, &q);
    if (cheatIsActive(CHEAT_PAINTBALL))
        chrCreateBloodStainRandom(model, hit->hitpart, hit->node, &q);
    else
        chrCreateBloodStain(model, hit->hitpart, hit->node, &q);
}

// --- Blood stains --------------------------------------------------------------------------------

static const ModelRoData_DisplayList_CollisionRecord *shCollision(ModelNode *n) {
    // The single gate to collision data: it gives null for every other kind of node, so callers
    // can hand it whatever node they have reached.
    if (!n || !modelPtrUsable(n) || MODELNODE_KIND(n) != MODELNODE_OPCODE_DLCOLLISION) return nullptr;
    if (!modelPtrUsable(n->Data)) return nullptr;
    return &n->Data->DisplayListCollision;
}

// The collision vertex nearest q (whole units) below the hit node.
static bool shNearestCollisionVertex(Model *model, ModelNode *top, const coord3d *q, ModelNode **outNode,
                                     s32 *outIndex) {
    // The casts cut toward zero, so 10.9 becomes 10 and -10.9 becomes -10. The 64-bit type leaves
    // room for the sums of squares.
    const s64 qx = (s64)q->x, qy = (s64)q->y, qz = (s64)q->z;
    s64 best = -1;
    s32 steps = 0;
    for (ModelNode *n = top; n && modelPtrUsable(n);) {
        // Stops a walk whose links form a cycle.
        if (!modelWalkBudget(&steps, n, "chrCreateBloodStain:node-cycle?")) break;
        const u32 kind = MODELNODE_KIND(n);
        // These run before modelTreeNext steps on from n, so what they set for this model is in
        // place when the walk moves.
        if (kind == MODELNODE_OPCODE_LOD) modelApplyDistanceRelations(model, n);
        else if (kind == MODELNODE_OPCODE_SWITCH) modelApplyToggleRelations(model, n);
        else if (kind == MODELNODE_OPCODE_HEAD) modelApplyHeadRelations(model, n);
        if (const ModelRoData_DisplayList_CollisionRecord *c = shCollision(n)) {
            if (c->numCollisionVertices > 0 && modelPtrUsable(c->CollisionVertices)) {
                for (s32 i = 0; i < c->numCollisionVertices; i++) {
                    const Vertex &v = c->CollisionVertices[i];
                    const s64 dx = v.coord[0] - qx, dy = v.coord[1] - qy, dz = v.coord[2] - qz;
                    const s64 dist = dx * dx + dy * dy + dz * dz;
                    // The strict comparison keeps the first of several equally near vertices, and
                    // -1 marks that none was found yet.
                    if (best < 0 || dist < best) {
                        best = dist;
                        *outNode = n;
                        *outIndex = i;
                    }
                }
            }
        }
        // The starting node is always entered, but the subtree of any other OP17 or BBOX node is
        // stepped over, which keeps the stain off the parts hanging below.
        const bool descend = n == top || (kind != MODELNODE_OPCODE_OP17 && kind != MODELNODE_OPCODE_BBOX);
        n = modelTreeNext(n, top, descend);
    }
    // The two outputs are written only when this is true.
    return best >= 0;
}

// The node's own vertices, copied from the file's shared ones on first use;
// null when no copy can be had.
static Vertex *shPrivateVertices(Model *model, ModelNode *node) {
    const ModelRoData_DisplayList_CollisionRecord *c = shCollision(node);
    if (!c || c->numVertices <= 0 || !c->Vertices) return nullptr;
    u32 *rw = modelGetNodeRwData(model, node);
    if (!rw) return nullptr;
    // The pointer lives in a 32-bit slot of the node's runtime data, so the vertex store's
    // addresses must fit in 32 bits.
    Vertex *cur = (Vertex *)(uintptr_t)rw[0];
    // A pointer other than the file's own means the copy was made earlier. Reusing it keeps the
    // stains already painted.
    if (cur && cur != c->Vertices) return cur;
    Vertex *copy = vtxstore_allocate(c->numVertices, VTXSTORE_TYPE_DECAL, 0, 0);
    if (!copy) return nullptr;
    memcpy(copy, c->Vertices, (size_t)c->numVertices * sizeof(Vertex));
    // Stored only after the copy is filled, so the node never points at unwritten vertices. When
    // the allocation fails, the slot stays as it was.
    rw[0] = (u32)(uintptr_t)copy;
    return copy;
}

// A chain from a model file is trusted no further than its node's vertices:
// an index out of range or a chain longer than the vertices ends it.
static void shChainBroken(ModelNode *node, s32 index) {
    // Counts each broken chain, though only the first since a reset is reported.
    g_ChrBloodChainReports++;
    if (sChainReported) return;
    sChainReported = true;
    portModelAuditReport("chrCreateBloodStain: blood chain index or loop", (const void *)(intptr_t)index, node,
                         nullptr);
}

// Paints every render vertex of the chain from first: alpha m, and the
// colour added (add) or set.
static void shPaintChain(ModelNode *node, Vertex *verts, s32 first, u8 m, const u8 *colour, bool add) {
    const ModelRoData_DisplayList_CollisionRecord *c = shCollision(node);
    const s32 n = c->numVertices;
    s32 idx = first, links = 0;
    while (idx != -1) {
        // A chain without repeats cannot be longer than n, so with 3 vertices a fourth link proves
        // a loop. Vertices painted before the break keep their paint.
        if (idx < 0 || idx >= n || links >= n) {
            shChainBroken(node, idx);
            return;
        }
        Vertex &v = verts[idx];
        // Alpha is replaced, not accumulated, so a later and weaker stain can lower it.
        v.rgba[3] = m;
        if (colour) {
            // Adding wraps at 256: 200 plus 100 leaves 44.
            for (s32 k = 0; k < 3; k++) v.rgba[k] = add ? (u8)(v.rgba[k] + colour[k]) : colour[k];
        }
        links++;
        // Each entry names the next vertex. From first = 4, with entry 4 holding 9 and entry 9
        // holding -1, vertices 4 and 9 are painted. Without a table only the first is.
        idx = c->PointUsage && modelPtrUsable(c->PointUsage) ? c->PointUsage[idx] : -1;
    }
}

// The node and collision vertex sharing the place of a collision vertex, when
// its link names a usable one.
static ModelNode *shRelated(const Vertex &cv, s32 *index) {
    ModelNode *t = cv.LinkedTo;
    if (!t || portPtrLooksBad(t)) return nullptr;
    const ModelRoData_DisplayList_CollisionRecord *c = shCollision(t);
    if (!c || !modelPtrUsable(c->CollisionVertices)) return nullptr;
    // The index comes from the model's data, so it is checked against the linked node's own count
    // before it is used.
    if (cv.CollisionRelatedIndex < 0 || cv.CollisionRelatedIndex >= c->numCollisionVertices) return nullptr;
    *index = cv.CollisionRelatedIndex;
    return t;
}

static u8 shStrength(s32 hitpart) {
    // With the spread of 50 the head gets 120 to 169, the chest 70 to 119 and other parts 20 to
    // 69, all within a byte.
    const s32 base = hitpart == HIT_HEAD ? CHR_STAIN_HEAD : hitpart == HIT_CHEST ? CHR_STAIN_CHEST : CHR_STAIN_OTHER;
    return (u8)(randomGetNext() % CHR_STAIN_SPREAD + (u32)base);
}

static void shStain(Model *model, s32 hitpart, ModelNode *node, const coord3d *q, const u8 *colour) {
    if (!model || !node || !q) return;
    // 1. and 2.
    ModelNode *at = nullptr;
    s32 index = -1;
    // Leaves before the strength is drawn, so a stain that finds no vertex uses no random number.
    if (!shNearestCollisionVertex(model, node, q, &at, &index)) return;
    // 3.
    const u8 m = shStrength(hitpart);
    // 4.
    const Vertex &cv = shCollision(at)->CollisionVertices[index];
    s32 relIndex = -1;
    // Two nodes can meet at one place, and staining only one would leave a visible seam, so the
    // linked node is painted too.
    ModelNode *rel = shRelated(cv, &relIndex);
    Vertex *own = shPrivateVertices(model, at);
    Vertex *relOwn = rel ? shPrivateVertices(model, rel) : nullptr;
    // 5.
    if (own) shPaintChain(at, own, cv.index, m, colour, true);
    // The same strength is used on both sides. The colour, if there is one, is set here but added
    // on the first node.
    if (relOwn) shPaintChain(rel, relOwn, shCollision(rel)->CollisionVertices[relIndex].index, m, colour, false);
    // 6.
    if (own) portPartCacheVerticesFreed(own);
    // Told after both chains are finished, so the part cache hears of the vertices in their final
    // state.
    if (relOwn) portPartCacheVerticesFreed(relOwn);
}

void chrCreateBloodStain(Model *model, s32 hitpart, ModelNode *node, const coord3d *localpos) {
    // Called before the search, so a stain that finds no vertex is still seen by the watcher.
    if (g_ChrStainWatch) g_ChrStainWatch(model, hitpart, node, localpos);
    // A null colour changes alpha only and leaves the vertices' own colours.
    shStain(model, hitpart, node, localpos, nullptr);
}

static u8 shAtLeast(u32 v) { return (u8)(v < CHR_PAINT_MIN ? CHR_PAINT_MIN : v); }

void chrCreateBloodStainRandom(Model *model, s32 hitpart, ModelNode *node, const coord3d *localpos) {
    if (g_ChrStainWatch) g_ChrStainWatch(model, hitpart, node, localpos);
    // With the setting off no colour is drawn, and the result is that of chrCreateBloodStain.
    if (!portRandomBlood()) {
        shStain(model, hitpart, node, localpos, nullptr);
        return;
    }
    u8 colour[3];
    // 32 of 256 values, one stain in eight, come out grey.
    if ((randomGetNext() & 0xFF) < 32) {
        // Clearing bit 0x40 limits grey to 191. A draw of 80 becomes 16 and is then raised to the
        // minimum of 50.
        const u8 grey = shAtLeast(randomGetNext() & 0xFF & ~0x40u);
        colour[0] = colour[1] = colour[2] = grey;
    } else {
        colour[0] = shAtLeast(randomGetNext() & 0xFF);
        // Blue is drawn before green. Changing the order would give the same random sequence
        // different colours.
        colour[2] = shAtLeast(randomGetNext() & 0xFF);
        colour[1] = shAtLeast(randomGetNext() & 0xFF);
    }
    shStain(model, hitpart, node, localpos, colour);
}

// --- Stray shots -----------------------------------------------------------------------------

// The height rule: the part at the height where the ray passes nearest the
// character's position.
static s32 shPartByHeight(ChrRecord *chr, const coord3d *from, const coord3d *dir) {
    const coord3d &p = chr->prop->pos;
    const f32 sq = dir->x * dir->x + dir->z * dir->z;
    // The nearest approach is worked out on the floor plane only. A vertical ray has no such point
    // and uses the height it starts from.
    const f32 t = sq != 0.0f ? ((p.x - from->x) * dir->x + (p.z - from->z) * dir->z) / sq : 0.0f;
    if (!(chr->chrheight > 0.0f)) return HIT_CHEST;
    // With ground 0 and height 180, a ray passing at 90 gives 0.5 and so the pelvis. Heights above
    // the head still count as the head.
    const f32 h = (from->y + t * dir->y - chr->ground) / chr->chrheight;
    if (h >= 0.84f) return HIT_HEAD;
    if (h >= 0.55f) return HIT_CHEST;
    if (h >= 0.46f) return HIT_PELVIS;
    // Height cannot tell left from right, so the left limb stands for both.
    if (h >= 0.26f) return HIT_LEFT_THIGH;
    if (h >= 0.08f) return HIT_LEFT_LEG;
    return HIT_LEFT_FOOT;
}

// Asks the model first and the height rule second. The flag is cleared before the first return, so
// it stays 0 unless the model gave the answer.
s32 portChrStrayHitPart(PropRecord *prop, const coord3d *from, const coord3d *dir) {
    // 1.
    g_PortStrayHitByModel = 0;
    ChrRecord *chr = prop && from && dir ? chrFromProp(prop) : nullptr;
    if (!chr || !chr->prop) return HIT_CHEST;
    // 2.
    Mtxf *c2w = currentPlayerGetViewToWorldMtxf();
    // The hit list is searched in camera space, so it is used only for a character on screen and
    // with a view matrix at hand.
    if ((prop->flags & PROPFLAG_ONSCREEN) && chr->model && chr->field_20 && c2w) {
        coord3d start, ray;
        const coord3d rel = {{from->x - c2w->m[3][0], from->y - c2w->m[3][1], from->z - c2w->m[3][2]}};
        for (s32 k = 0; k < 3; k++) {
            const f32 *r = c2w->m[k];
            // Dividing by the squared row length undoes the matrix's scale. For a row of length 2,
            // a point 2 units along it gives 4 / 4 = 1.
            const f32 l = r[0] * r[0] + r[1] * r[1] + r[2] * r[2];
            if (l == 0.0f) return HIT_CHEST;
            start.f[k] = (rel.x * r[0] + rel.y * r[1] + rel.z * r[2]) / l;
            ray.f[k] = (dir->x * r[0] + dir->y * r[1] + dir->z * r[2]) / l;
        }
        const f32 len = shLength(ray);
        if (len > 0.0f) {
            // Undoing the scale can change the ray's length, so it is made a unit vector again.
            for (s32 k = 0; k < 3; k++) ray.f[k] /= len;
            Model *hm = nullptr;
            ModelNode *hn = nullptr, *dlnode = nullptr;
            HitThing hit = {};
            s32 mtxindex = 0;
            const s32 part = shFindPart(chr, &start, &ray, &hm, &hn, &hit, &mtxindex, &dlnode);
            if (part > 0) {
                g_PortStrayHitByModel = 1;
                return part;
            }
        }
    }
    // 3.
    return shPartByHeight(chr, from, dir);
}

s32 portChrStrayHitPart(PropRecord *prop, coord3d *from, coord3d *dir) {
    // The casts select the const overload; without them this function would call itself without
    // end.
    return portChrStrayHitPart(prop, (const coord3d *)from, (const coord3d *)dir);
}

// --- Carried items -----------------------------------------------------------------------------

void chrDropItems(ChrRecord *chr) {
    debCallNote("chrDropItems"); // the reaction states' tests count the drops
    if (!chr) return;
    if (PropRecord *prop = chr->prop) {
        // Bounds the walk in case the child list loops.
        s32 budget = PROP_ACTIVE_MAX;
        for (PropRecord *c = prop->child; c && budget-- > 0;) {
            // Read before the drop, which may take c out of the list.
            PropRecord *next = c->prev;
            const bool kept = c == chr->handle_positiondata_hat || c == chr->weapons_held[0] ||
                              c == chr->weapons_held[1] || !c->obj || (c->obj->flags & SH_KEEP_WITH_CARRIER);
            if (!kept) propobjSetDropped(c, DROPTYPE_DEFAULT);
            c = next;
        }
    }
    // Raised even when nothing was marked above or the character has no prop.
    chr->hidden |= CHRHIDDEN_DROP_HELD_ITEMS;
}

// --- Tests: the hits characters are given -------------------------------------------------

ChrHitLog g_ChrHitLog = {0, 0, 0, 0, 0, {{0, 0, 0}}, 1};

// Records a hit and answers with acceptShots. A 0 makes chrHandleBulletHit stop after its puffs.
static s32 shotNote(ChrRecord *, s32 hitpart, const coord3d *dir, s32 item, s32 byPlayer) {
    debCallNote("handles_shot_actors");
    ChrHitLog &l = g_ChrHitLog;
    l.shots++;
    l.lastShotPart = hitpart;
    l.lastShotItem = item;
    l.lastShotByPlayer = byPlayer;
    if (dir) l.lastShotDir = *dir;
    return l.acceptShots;
}

static void stainNote(Model *, s32, ModelNode *, const coord3d *) { g_ChrHitLog.bloodStains++; }

// Sets or clears both hooks together, so shots and stains are watched for the same span.
void chrHitLogWatchForTest(s32 on) {
    g_ChrShotHook = on ? shotNote : nullptr;
    g_ChrStainWatch = on ? stainNote : nullptr;
}

void chrHitLogResetForTest(void) {
    memset(&g_ChrHitLog, 0, sizeof g_ChrHitLog);
    // Has to follow the memset, which would otherwise leave every watched hit refused.
    g_ChrHitLog.acceptShots = 1;
}
