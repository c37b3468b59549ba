// A player's bullet against objects: the shot test and the hit response.
#include "game/prop/objshot.h"

#include <stdio.h>

#include "game/level/glass.h"
#include "game/level/stan.h"
#include "game/model/image.h"
#include "game/model/modelhit.h"
#include "game/model/modelinst.h"
#include "game/model/modelmatrix.h"
#include "game/model/modeltypes.h"
#include "game/model/texdl.h"
#include "game/player/gunfire.h"
#include "game/player/impact.h"
#include "game/player/items.h"
#include "game/player/player.h"
#include "game/player/stats.h"
#include "game/prop/door.h"
#include "game/prop/effects.h"
#include "game/prop/objdamage.h"
#include "game/prop/pickup.h"
#include "game/prop/prop.h"
#include "game/prop/propshot.h"
#include "game/prop/setupfile.h"
#include "port_env.h"
#include "random.h"

// objHit multiplies the weapon's destruction amount by these before objApplyDamage sees it, so 0
// makes that kind immune to bullet damage and 2 doubles it.
f32 g_AutogunShotDamageMult = 1.0f, g_CctvShotDamageMult = 1.0f;

// A hit on a camera's lens counts this many times.
#define OS_LENS_DAMAGE 100.0f
// The window of a standard door and a camera's lens parts.
#define OS_DOOR_WINDOW_SWITCH 3
// Indices into the camera model's switch table: the lens is compared with the node that was hit,
// the box gives the size of the shattered pane, and the third has its run-time word cleared once
// the lens breaks.
#define OS_CCTV_LENS_SWITCH 1
#define OS_CCTV_BOX_SWITCH 2
#define OS_CCTV_HIDE_SWITCH 3
// The shot that breaks a door's window.
#define OS_DOOR_WINDOW_SHOTS 3
// Decals of a hit the shot does not pass: 17 + random mod 3.
#define OS_BLOCKED_DECAL 17
// A shot's bounce: x and z by up to this, y between one and two times it.
#define OS_BOUNCE_SPEED 3.3333333f
#define OS_SPARK_KIND 1

// -1 means not read yet; 0 and 1 are the remembered answer.
static s32 sDump = -1;
void objshotTestResetSwitches(void) { sDump = -1; }
static bool osDump(void) {
    // The environment is read on the first call only, so a later change goes unnoticed until
    // objshotTestResetSwitches. Any non-empty value turns the dump on, even "0".
    if (sDump < 0) {
        const char *v = portEnvGet("QV_DUMP_JARN");
        sDump = v && v[0] ? 1 : 0;
    }
    return sDump != 0;
}

static bool osIsGlass(const ObjectRecord *obj) {
    return obj->header.type == PROPDEF_GLASS || obj->header.type == PROPDEF_TINTED_GLASS;
}

// Null when the model has no switch table or n is past its end, so models with fewer parts need no
// check by the caller.
static ModelNode *osSwitch(Model *model, s32 n) {
    if (!model || !model->obj || !model->obj->Switches || n >= model->obj->numSwitches) return nullptr;
    return model->obj->Switches[n];
}

static bool osIsCctvLens(const ObjectRecord *obj, Model *model, ModelNode *node) {
    // The node is tested for null first; otherwise a hit without a node would equal the null that
    // osSwitch gives for a model lacking the switch.
    return obj->header.type == PROPDEF_CCTV && node && node == osSwitch(model, OS_CCTV_LENS_SWITCH);
}

static bool osIsDoorWindow(Model *model, ModelNode *node) {
    // The skeleton has to match as well, since switch 3 means something else in other models: on a
    // camera it is OS_CCTV_HIDE_SWITCH.
    return model && model->obj && model->obj->Skeleton == &skeleton_door && node &&
           node == osSwitch(model, OS_DOOR_WINDOW_SWITCH);
}

// --- The shot test ----------------------------------------------------------------------------

void objTestShotNodes(PropRecord *prop, ShotData *shot) {
    if (!prop || !prop->obj) return;
    ObjectRecord *obj = prop->obj;
    // Leaving here also skips the children, so nothing attached to an undrawn or untested object
    // can be hit.
    if ((obj->runtime_bitflags & RUNTIMEBITFLAG_NOSHOTTEST) || !(prop->flags & PROPFLAG_ONSCREEN)) return;
    // Bounds the walk along the siblings, so a list linked into a loop still ends.
    s32 steps = 0;
    // Every child, from the newest through the older ones.
    for (PropRecord *c = prop->child; c && ++steps <= PROP_ACTIVE_MAX; c = c->prev) objTestShotNodes(c, shot);
    Model *model = obj->model;
    if (!model || !model->render_pos) return;
    ModelNode *node = nullptr;
    // The model search gets copies, which keeps the shot's own ray intact for the objects tested
    // after this one.
    coord3d start = shot->viewOrigin, dir = shot->viewDir;
    s32 guard = 0;
    // node carries the place in the search from one round to the next, starting from null; the
    // guard ends it after 64 candidates.
    while (++guard <= 64 && modelFindNextProjectileHitCandidate(model, &start, &dir, &node) > 0 && node) {
        HitThing hit = {};
        s32 index = -1;
        ModelNode *hitnode = nullptr;
        // A candidate the ray misses on closer test leads to the next one, whereas a real hit ends
        // the search below, near enough or not. An object therefore records at most one hit of its
        // own per shot.
        if (!propobjFindHit(model, node, &start, &dir, &hit, &index, &hitnode)) continue;
        // Worked on as a copy because the recorded hit must keep its untransformed position:
        // objHit later places the decal with it.
        coord3d view = hit.hitpos;
        if (index >= 0) mtx4TransformVecInPlace(&model->render_pos[index], &view);
        // The camera looks along negative z, so a point at z = -300 is 300 deep and is recorded
        // only if maxdist is above 300.
        f32 dist = -view.z;
        if (dist < shot->maxdist) {
            // Glass never counts as penetrated, nor does a door's window, unless the door is
            // invincible. objHit picks its sound, decal and window count from this flag.
            bool pen = !osIsGlass(obj) && !(osIsDoorWindow(model, node) && !(obj->flags & PROPFLAG_INVINCIBLE));
            if (osIsGlass(obj) && (obj->flags & PROPFLAG_INVINCIBLE)) pen = false;
            chrpropAddBulletHit(shot, prop, dist, 0, node, &hit, prop->stan ? getTileRoom(prop->stan) : 0, hitnode,
                                model, pen ? 1 : 0, (obj->flags2 & PROPFLAG2_BLOCKSHOTS) ? 1 : 0);
        }
        break;
    }
}

void objTestShot(PropRecord *prop, ShotData *shot) {
    if (!prop || !prop->obj) return;
    ObjectRecord *obj = prop->obj;
    if (osIsGlass(obj) && osDump()) {
        fprintf(stderr, "glasstest: type=%d onscreen=%d rtb1000=%d shootthru=%d\n", obj->header.type,
                (prop->flags & PROPFLAG_ONSCREEN) ? 1 : 0, (obj->runtime_bitflags & RUNTIMEBITFLAG_NOSHOTTEST) ? 1 : 0,
                (obj->flags2 & PROPFLAG2_SHOOTTHROUGH) ? 1 : 0);
        fflush(stderr);
    }
    // An object that fails here keeps its children from being tested too.
    if (!(prop->flags & PROPFLAG_ONSCREEN) || (obj->runtime_bitflags & RUNTIMEBITFLAG_NOSHOTTEST) ||
        (obj->flags2 & PROPFLAG2_SHOOTTHROUGH))
        return;
    // Only when the shot reaches the near side of the model's reach.
    Model *model = obj->model;
    // Matrix 0 holds the origin in view space, so the near side is its depth less the scaled
    // radius. An origin 500 deep with radius 100 and scale 2 gives 300: a shot limited to 250 is
    // dropped, one limited to exactly 300 goes on.
    if (model && model->render_pos && model->obj) {
        f32 nearz = -model->render_pos[0].m[3][2] - model->obj->BoundingVolumeRadius * model->scale;
        if (nearz > shot->maxdist) return;
    }
    objTestShotNodes(prop, shot);
}

// --- The hit --------------------------------------------------------------------------------

static bool osBounceable(const ObjectRecord *obj) {
    // This bit overrules every other reason to bounce.
    if (obj->flags2 & 0x400) return false;
    // The default differs by kind: collectables and ammo bounce unless 0x400000 is set, other
    // objects only if 0x200000 is set.
    bool collectable = obj->header.type == PROPDEF_COLLECTABLE || obj->header.type == PROPDEF_AMMO;
    bool b = collectable ? !(obj->flags & 0x400000) : (obj->flags & 0x200000) != 0;
    if (b) return true;
    // Objects refused so far may still bounce once destroyed. objHit asks after applying the
    // damage, so the shot that destroys one can also bounce it.
    return (obj->flags2 & 0x2) && objGetDestroyedLevel(obj) >= 1;
}

void objHit(ShotData *shot, BulletHit *hit) {
    if (!shot || !hit || !hit->prop || !hit->prop->obj) return;
    PropRecord *prop = hit->prop;
    ObjectRecord *obj = prop->obj;
    bool pen = hit->countsAsPenetration != 0;
    // 1. The point of the ray at the hit's depth, 26 back toward the shooter.
    f32 t = shot->viewDir.z < 0.0f ? hit->dist / -shot->viewDir.z : hit->dist;
    // The hit's distance is a depth along z, not a length along the ray, hence the division above:
    // depth 400 with a z direction of -0.8 gives t = 500, and the point lies at 474. A ray not
    // heading into the view uses the depth as it is, which also avoids dividing by zero.
    coord3d view = {{shot->viewOrigin.x + shot->viewDir.x * (t - SHOT_EFFECT_BACKOFF),
                     shot->viewOrigin.y + shot->viewDir.y * (t - SHOT_EFFECT_BACKOFF),
                     shot->viewOrigin.z + shot->viewDir.z * (t - SHOT_EFFECT_BACKOFF)}};
    coord3d pt = view;
    Mtxf *v2w = currentPlayerGetViewToWorldMtxf();
    if (v2w) matrix_4x4_transform_vector(v2w, &view, &pt);
    if (pen) gunSetTracerTarget(&pt);
    s32 room = prop->stan ? getTileRoom(prop->stan) : 0;
    if (osIsGlass(obj) && osDump()) {
        fprintf(stderr, "glasshit: type=%d pen=%d weapon=%d room=%d\n", obj->header.type, pen ? 1 : 0, shot->weapon,
                room);
        fflush(stderr);
    }
    // 2.
    bullet_spark_create(&pt, OS_SPARK_KIND, SHOT_EFFECT_BACKOFF, (s16)room);
    // 3.
    bool intact = objGetDestroyedLevel(obj) == 0;
    if (pen) {
        // intact was read before any damage, so the shot that destroys the object still counts,
        // while shots at a wreck don't raise the player's hit count.
        if (intact && objIsMortal(obj)) inc_curplayer_hitcount_with_weapon(shot->weapon, SHOT_REGISTER_OBJECT);
        recall_joy2_hits_edit_detail_edit_flag(shot->weapon, prop, hit->hit.texturenum);
    } else {
        gunPlayNonPenetratingHitSound(&prop->pos);
    }
    // 4.
    Model *model = hit->model ? hit->model : obj->model;
    // Taken from the skeleton rather than the object's type, because the window lookup depends on
    // the model's layout.
    bool doorModel = model && model->obj && model->obj->Skeleton == &skeleton_door;
    if (shot->weapon != ITEM_WATCHLASER) {
        // Stays -1, meaning no decal, when the surface's set is empty; the length test also keeps
        // the modulo from dividing by zero.
        s16 type = -1;
        if (pen) {
            const image_sound *set = &g_HitTypeSounds[shotSurfaceOfTexture(hit->hit.texturenum)];
            if (set->thing2_len > 0) type = set->thing2[randomGetNext() % (u32)set->thing2_len];
        } else {
            type = (s16)(OS_BLOCKED_DECAL + randomGetNext() % 3);
        }
        if (type >= 0) {
            // Without a node the decal is tied to matrix 0.
            s32 index = hit->node2 ? modelFindNodeMtxIndex(hit->node2, 0) : -1;
            // Marks decals that sit on breakable glass: a door window or a camera lens.
            // objBreakCCTVGlass passes the same value 1 when it clears the impacts of a broken
            // lens.
            bool clear = (pen && ((doorModel && hit->node == osSwitch(model, OS_DOOR_WINDOW_SWITCH)) ||
                                  osIsCctvLens(obj, model, hit->node))) ||
                         (!pen && doorModel);
            explosionCreateBulletImpact(&hit->hit.hitpos, &hit->hit.normal, type, (s16)room, prop,
                                        (s8)(index >= 0 ? index : 0), clear ? 1 : 0);
        }
    }
    // 5.
    f32 damage = gunItemGetDestructionAmount(shot->weapon);
    if (obj->header.type == PROPDEF_AUTOGUN) damage *= g_AutogunShotDamageMult;
    if (obj->header.type == PROPDEF_CCTV) {
        damage *= g_CctvShotDamageMult;
        // The factors multiply: an amount of 2 with a camera multiplier of 0.5 does 1 to the body
        // and 100 through the lens. The lens breaks even on a camera immune to shots, since
        // immunity is checked only afterwards and only for damage.
        if (osIsCctvLens(obj, model, hit->node)) {
            damage *= OS_LENS_DAMAGE;
            objBreakCCTVGlass(obj);
        }
    }
    if (!(obj->flags2 & PROPFLAG2_SHOTIMMUNE)) objApplyDamage(obj, damage, &pt, shot->weapon, get_cur_playernum());
    // 6. A standard door's window breaks on the third shot it stops.
    if (doorModel && !pen && obj->header.type == PROPDEF_DOOR) {
        // objTestShotNodes reports a door hit as not penetrating only at the window of a door that
        // isn't invincible, so hits on the panel never count. The count goes 1, 2, 3 and stays at
        // 3.
        DoorRecord *door = (DoorRecord *)obj;
        if (doorWindowHits(door) < OS_DOOR_WINDOW_SHOTS) doorWindowHits(door)++;
        if (doorWindowHits(door) >= OS_DOOR_WINDOW_SHOTS) doorShatterWindow(door);
    }
    // 7. What the object carries falls.
    s32 steps = 0;
    for (PropRecord *c = prop->child; c && ++steps <= PROP_ACTIVE_MAX;) {
        PropRecord *next = c->next;
        objDropRecursively(c);
        objDrop(c);
        c = next;
    }
    // 8.
    if (osBounceable(obj)) objBounce(obj, &shot->viewDir);
}

void objBreakCCTVGlass(ObjectRecord *obj) {
    if (!obj || !obj->prop) return;
    Model *model = obj->model;
    ModelNode *lens = osSwitch(model, OS_CCTV_LENS_SWITCH), *box = osSwitch(model, OS_CCTV_BOX_SWITCH);
    // The shards need the matrices of a drawn model; an undrawn camera skips them but still loses
    // its decals and its lens below.
    if ((obj->prop->flags & PROPFLAG_ONSCREEN) && lens && box && box->Data && model->render_pos) {
        s32 index = modelFindNodeMtxIndex(lens, 0);
        Mtxf *v2w = currentPlayerGetViewToWorldMtxf();
        if (index >= 0 && v2w) {
            Mtxf world;
            // The lens matrix is in view space, so it is brought into the world first. Row 3 of
            // the product is the pane's centre and rows 0 to 2 are its axes.
            matrix_4x4_multiply(v2w, &model->render_pos[index], &world);
            const ModelRoData_BoundingBoxRecord *bb = &box->Data->BoundingBox;
            coord3d centre = {{world.m[3][0], world.m[3][1], world.m[3][2]}};
            coord3d x = {{world.m[0][0], world.m[0][1], world.m[0][2]}};
            coord3d y = {{world.m[1][0], world.m[1][1], world.m[1][2]}};
            coord3d z = {{world.m[2][0], world.m[2][1], world.m[2][2]}};
            // The pane is flat: only the box's x and y extents are used.
            glassShatterWindow(&centre, &x, &y, &z, bb->xmin, bb->xmax, bb->ymin, bb->ymax);
        }
    }
    explosionClearBulletImpactRoomByFlag(obj->prop, 1);
    ModelNode *hide = osSwitch(model, OS_CCTV_HIDE_SWITCH);
    u32 *rw = hide ? modelGetNodeRwData(model, hide) : nullptr;
    // The word is looked up for this model, so the change is made to this camera's run-time data
    // and not to the shared model file.
    if (rw) rw[0] = 0;
}
