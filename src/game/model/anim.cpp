// Animation playback and root motion.
#include "game/model/anim.h"

#include "game/files/rom.h"
#include "game/model/modelfile.h"
#include "game/model/modelinst.h"
#include "romdata.h"

#include <math.h>

// Advances a model's animation by ticks and turns the motion stored in its frames into a root
// position and heading. A tick updates play rate, blend and speed, sums the passed frames in local
// counters, then places the frames or walks the root over each whole frame crossed. The root words
// hold the key positions before and after the current frame, and subcalcpos interpolates between
// them. Starting an animation first copies the current one to the anim2 fields, so the order is
// copy, set, then loop and end frame, which the set clears.
AnimFrameScratch *g_AnimScratch;
// Gates only the blending of x and z steps in modelSetAnimFrame2WithChrStuff; subcalcpos blends
// the height whatever this holds.
s32 g_ModelAnimMergingEnabled;

#define PI_F 3.1415927f
#define TWO_PI_F 6.2831855f
#define U16_TO_RAD (TWO_PI_F / 65536.0f)

// Corrects by one turn at most, so callers must pass an angle less than a turn outside the range 0
// to 2 pi.
static f32 wrapAngle(f32 a) {
    if (a >= TWO_PI_F) return a - TWO_PI_F;
    if (a < 0.0f) return a + TWO_PI_F;
    return a;
}

// Turns the shorter way round. From 6.0 to 0.2, d is -5.8 + 6.283 = 0.483, below pi, so half way
// gives 6.0 + 0.24 = 6.24 instead of sweeping back through 3.1. Both angles are expected within 0
// to 2 pi.
f32 modelTweenAngle(f32 angle, f32 target, f32 frac) {
    f32 d = target - angle;
    if (angle > target) d += TWO_PI_F;
    const f32 r = d < PI_F ? angle + frac * d : angle - frac * (TWO_PI_F - d);
    return wrapAngle(r);
}

// Only NaN differs from itself, and infinities fail the limits; this has to hold before floorf or
// ceilf results are cast to s32.
static bool frameUsable(f32 f) { return f == f && f <= ANIM_FRAME_LIMIT && f >= -ANIM_FRAME_LIMIT; }

// ---- bit readers ----

// width bits (0 to 16) from bit offset of data, most significant first.
static u32 readBits(const u8 *data, u32 bitOffset, u32 width) {
    const u8 *p = data + bitOffset / 8;
    const u32 skip = bitOffset % 8;
    // Counts the bytes touched, at most 3 for 16 bits starting at bit 7, so acc cannot overflow.
    // With skip 3 and width 7, two bytes are read, shifted right by 16 - 3 - 7 = 6 and masked with
    // 0x7F.
    const u32 bytes = (skip + width + 7) / 8;
    u32 acc = 0;
    for (u32 i = 0; i < bytes; i++) acc = acc << 8 | p[i];
    const u32 total = bytes * 8;
    return width ? (acc >> (total - skip - width)) & ((1u << width) - 1) : 0;
}

u16 modelAnimReadBitsAsU16Angle(const u8 *data, s32 width, s32 bitOffset) {
    if (width <= 0 || width > 16) return 0;
    // Left-aligns the value so that a full turn is 65536 at any width: 0x40 read from 8 bits
    // becomes 0x4000, a quarter turn.
    return (u16)(readBits(data, (u32)bitOffset, (u32)width) << (16 - width));
}

u16 modelAnimReadRootMotionValue(const ModelAnimation *anim, s32 index, s32 frameBitOffset) {
    const ModelAnimBitField *d = &anim->bitDescriptors[index];
    const u32 count = d->bitCount > 16 ? 16 : d->bitCount;
    u32 v = readBits(anim->bitStream, (u32)frameBitOffset + d->bitOffset, count);
    // Sign-extends narrow fields to 16 bits. With 4 bits, 0xE has its top bit set and becomes
    // 0xFFFE, which is -2 before valueOffset is added. A 16-bit field already fills the word, and
    // a field of no bits yields valueOffset alone.
    if (count >= 1 && count <= 15 && (v >> (count - 1) & 1)) v |= 0xFFFFu & ~((1u << count) - 1);
    return (u16)(v + d->valueOffset);
}

u16 modelAnimReadJointValues(s32 joint, s32 mirror, const ModelSkeleton *skel, const ModelAnimation *anim, s32 frame,
                             coord16 *out) {
    const ModelJoint *j = &skel->Joints[joint];
    // A mirrored pose takes the values of the joint's other index; x and the turn are then
    // reversed below, while y and z stay as read.
    const s32 i = mirror ? j->mtxB : j->mtxA;
    const s32 at = frame * anim->unk0C;
    // The descriptors lie right before the root stream: a joint whose values
    // lie past them reads nothing.
    const intptr_t descs = ((intptr_t)anim->bitStream - (intptr_t)anim->bitDescriptors) / (intptr_t)sizeof(ModelAnimBitField);
    if (i + 3 >= descs) {
        out->x = out->y = out->z = 0;
        return 0;
    }
    out->x = (s16)modelAnimReadRootMotionValue(anim, i, at);
    out->y = (s16)modelAnimReadRootMotionValue(anim, i + 1, at);
    out->z = (s16)modelAnimReadRootMotionValue(anim, i + 2, at);
    u16 turn = modelAnimReadRootMotionValue(anim, i + 3, at);
    if (mirror) {
        out->x = (s16)-out->x;
        // A turn of 0 gives 65536, which the cast brings back to 0.
        turn = (u16)(65536 - turn);
    }
    return turn;
}

// ---- frame copies ----

void modelResetAnimationsScratchBuffer(void) {
    // Only rewinds the record: the bytes stay, but frames loaded earlier may be overwritten by the
    // next copies, so their pointers must no longer be used.
    if (!g_AnimScratch) return;
    g_AnimScratch->count = 0;
    g_AnimScratch->next = g_AnimScratch->start;
}

u8 *loadAnimationFrame(ModelAnimation *anim, s32 frame) {
    const u32 stride = anim->unk0E / 8;
    const u32 src = (u32)anim->address + (u32)frame * stride;
    // A negative address is already a memory address, so the frame is returned in place, without a
    // copy or a scratch record.
    if (anim->address < 0) return (u8 *)(uintptr_t)src;
    AnimFrameScratch *s = g_AnimScratch;
    if (!s) return nullptr;
    // The copy starts on an even address and has a length in multiples of 16. For an odd src with
    // a stride of 25, want is 26, len is 32, and the returned pointer skips the one extra byte in
    // front.
    const u32 odd = src & 1;
    const u32 from = src - odd;
    const u32 want = stride + odd;
    const u32 len = (want + 15) & ~15u;
    u8 *dst = (u8 *)(((uintptr_t)s->next + 15) & ~(uintptr_t)15);
    // The size comes from the ROM: a frame that does not fit what is left of
    // the scratch buffer, or that lies outside the frame data, is refused.
    if (dst + len > s->start + ANIM_FRAME_BUFFER_BYTES || dst < s->start) {
        portModelAuditReport("loadAnimationFrame:scratch full", anim, (void *)(uintptr_t)src, s->next);
        return nullptr;
    }
    const uintptr_t segFrom = (uintptr_t)_animation_entriesSegmentRomStart;
    const uintptr_t segTo = segFrom + ROMDATA_ANIM_ENTRIES_BYTES;
    // The sum is made in 64 bits so that a huge offset cannot wrap round and pass the test. Only
    // the wanted bytes have to lie inside; the rounding may go past the end and is cut off in the
    // copy.
    if (from < segFrom || (u64)from + want > segTo) {
        portModelAuditReport("loadAnimationFrame:frame outside data", anim, (void *)(uintptr_t)src, nullptr);
        return nullptr;
    }
    romCopy(dst, (const void *)(uintptr_t)from, from + len <= segTo ? len : (u32)(segTo - from));
    // The record changes only after a copy, so a refused frame uses up no space.
    s->count++;
    s->next = dst + len;
    return dst + odd;
}

// ---- frames ----

s32 modelConstrainOrWrapAnimFrame(s32 frame, const ModelAnimation *anim, f32 endframe) {
    const s32 n = anim->unk04;
    const bool wraps = (anim->unk07 & ANIM_FLAG_WRAPS) != 0;
    if (n <= 0) return 0;
    // The outer remainder matters for whole multiples: with 20 frames, -3 gives 17, while -20
    // gives 20 - 0 = 20, which must become 0.
    if (frame < 0) return wraps ? (n - (-frame) % n) % n : 0;
    // Tested before the wrap, so an end frame also holds a wrapping animation. An end of 7.5 lets
    // frame 7 through and turns 8 and above into 8; a negative endframe means none is set.
    if (endframe >= 0.0f && (s32)endframe < frame) return (s32)ceilf(endframe);
    if (frame < n) return frame;
    return wraps ? frame % n : n - 1;
}

// Places an animation at frame f: the two whole frames, the fraction
// between them and the frame as played.
static void placeFrame(const ModelAnimation *anim, f32 speed, f32 endframe, f32 f, s16 *fa, s16 *fb, f32 *frac,
                       f32 *played) {
    s32 a, b;
    // Frame a is the one being left and b the one being approached, so they swap with the
    // direction. At 3.25, forward gives 3, 4 and a fraction of 0.25; backward gives 4, 3 and 0.75,
    // and both are played as 3.25.
    if (speed >= 0.0f) {
        const s32 k = (s32)floorf(f);
        a = modelConstrainOrWrapAnimFrame(k, anim, endframe);
        b = modelConstrainOrWrapAnimFrame(k + 1, anim, endframe);
        if (a != b) {
            *frac = f - (f32)k;
            *played = (f32)a + *frac;
        }
    } else {
        const s32 k = (s32)ceilf(f);
        a = modelConstrainOrWrapAnimFrame(k, anim, endframe);
        b = modelConstrainOrWrapAnimFrame(k - 1, anim, endframe);
        if (a != b) {
            *frac = (f32)k - f;
            *played = (f32)b + (1.0f - *frac);
        }
    }
    *fa = (s16)a;
    *fb = (s16)b;
    // Both frames coincide when held at an end or in a single-frame animation; there is nothing to
    // interpolate, and a leftover fraction would let the played frame drift on.
    if (a == b) {
        *frac = 0.0f;
        *played = (f32)a;
    }
}

// An animation address and a frame fit to place; otherwise the audit line
// of the failing check.
static bool placeable(Model *model, const ModelAnimation *anim, f32 frame, const char *badAnim, const char *badFrame) {
    // The pointer is judged first, so a bad frame is reported only for an address that passed.
    const char *site = portPtrLooksBad(anim) ? badAnim : !frameUsable(frame) ? badFrame : nullptr;
    if (site) portModelAuditReport(site, anim, model, model->obj);
    return !site;
}

void modelSetAnimFrame(Model *model, f32 frame) {
    if (!placeable(model, model->anim, frame, "modelSetAnimFrame:anim", "modelSetAnimFrame:frame(NaN/huge)")) return;
    placeFrame(model->anim, model->speed, model->endframe, frame, &model->framea, &model->frameb, &model->unk2c,
               &model->animframe1);
}

static void placeAnim2(Model *model, f32 frame2) {
    if (!placeable(model, model->anim2, frame2, "modelSetAnimFrame2:anim2", "modelSetAnimFrame2:frame2(NaN/huge)")) return;
    placeFrame(model->anim2, model->speed2, model->unk6c, frame2, &model->frame2a, &model->frame2b, &model->unk5c,
               &model->animframe2);
}

// The two placements are independent: a refused main frame does not stop the blended one from
// being placed.
void modelSetAnimFrame2(Model *model, f32 frame, f32 frame2) {
    modelSetAnimFrame(model, frame);
    if (model->anim2) placeAnim2(model, frame2);
}

// ---- root values ----

// The root header node's words when the instance's root is a header.
static ModelRwData_HeaderRecord *rootWords(Model *model) { return modelGetRootRwData(model); }

// The root values of a frame: position scaled, the turn in radians.
static f32 rootValues(Model *model, const ModelAnimation *anim, s32 mirror, s32 frame, coord3d *pos) {
    const ModelSkeleton *skel = model->obj->Skeleton;
    const ModelNode *root = model->obj->RootNode;
    pos->x = pos->y = pos->z = 0.0f;
    // Without a skeleton, root data or a valid joint number the root simply does not move: the
    // position is zero and so is the turn.
    if (!skel || !root->Data || root->Data->Header.AnimPart >= (u16)skel->numjoints) return 0.0f;
    coord16 v;
    const u16 turn = modelAnimReadJointValues(root->Data->Header.AnimPart, mirror, skel, anim, frame, &v);
    pos->x = v.x;
    pos->y = v.y;
    pos->z = v.z;
    // Scales the raw units to the instance's size; the turn is an angle and stays unscaled.
    const f32 k = model->scale * model->anim_translation_scale;
    if (k != 1.0f) {
        pos->x *= k;
        pos->y *= k;
        pos->z *= k;
    }
    return (f32)turn * U16_TO_RAD;
}

// The same read while playing backward: x and z negated, the turn reversed.
static f32 rootValuesDir(Model *model, s32 frame, bool forward, coord3d *pos) {
    f32 t = rootValues(model, model->anim, model->gunhand, frame, pos);
    // The stored x, z and turn are steps from one frame to the next, so they reverse with the
    // direction. The y value is used as a height and keeps its sign. A zero turn stays 0, which
    // keeps the result below a full turn.
    if (!forward) {
        pos->x = -pos->x;
        pos->z = -pos->z;
        if (t > 0.0f) t = TWO_PI_F - t;
    }
    return t;
}

// ---- starting an animation ----

void modelCopyAnimForMerge(Model *model, f32 merge) {
    // Must run before the main fields are overwritten. The speed ramp is copied too, so the
    // outgoing animation keeps changing speed during the blend. Without a merge time or a current
    // animation, anim2 is cleared, which tells modelSetAnimation2 not to blend.
    if (merge > 0.0f && model->anim) {
        model->anim2 = model->anim;
        model->animframe2 = model->animframe1;
        model->unk5c = model->unk2c;
        model->unk25 = model->gunhand;
        model->frame2a = model->framea;
        model->frame2b = model->frameb;
        model->unk6c = model->endframe;
        model->speed2 = model->speed;
        model->unk74 = model->newspeed;
        model->unk78 = model->oldspeed;
        model->unk7c = model->timespeed;
        model->unk80 = model->elapsespeed;
        ModelRwData_HeaderRecord *r = rootWords(model);
        if (r) {
            r->unk02 = 1;
            r->unk40 = r->unk24;
            r->unk4c = r->unk34;
        }
    } else {
        model->anim2 = nullptr;
    }
}

void modelSetAnimation2(Model *model, ModelAnimation *anim, s32 mirror, f32 frame, f32 speed, f32 merge) {
    // Relies on anim2 having been settled by the caller. unk84 is the weight of the outgoing pose:
    // it starts at 1 and falls to 0 as unk8c grows to unk88.
    if (model->anim2) {
        model->unk8c = 0.0f;
        model->unk84 = 1.0f;
        model->unk88 = merge;
    } else {
        model->unk84 = 0.0f;
        model->unk88 = 0.0f;
    }
    const bool wasPlaying = model->anim != nullptr;
    // Cleared before the frame is placed, otherwise the previous animation's end frame would hold
    // back the new one.
    model->endframe = -1.0f;
    model->anim = anim;
    model->speed = speed;
    model->gunhand = (s8)mirror;
    model->timespeed = 0.0f;
    modelSetAnimFrame(model, frame);
    model->animlooping = 0;

    ModelRwData_HeaderRecord *r = rootWords(model);
    if (!r || portPtrLooksBad(anim)) return;
    coord3d v;
    const f32 t = rootValues(model, anim, mirror, model->frameb, &v);
    const f32 h = r->subroty;
    // Takes the ground height off again, since subcalcpos adds it when it stores pos.
    const coord3d p = {{r->pos.x, r->pos.y - r->ground, r->pos.z}};
    // Turns the step from the animation's axes to the current heading.
    const f32 xr = v.x * cosf(h) + v.z * sinf(h);
    const f32 zr = v.z * cosf(h) - v.x * sinf(h);
    const f32 f = model->unk2c;
    // The instance stands exactly on a key, so its position is the start key and the whole step
    // leads to the next.
    if (f == 0.0f) {
        r->unk30 = h;
        r->unk34 = p;
        r->unk24.x = p.x + xr;
        r->unk24.y = v.y;
        r->unk24.z = p.z + zr;
    } else {
        // The instance stands between two keys, which are chosen so that interpolation returns its
        // present position. With x 10, a step of 4 and f 0.25, the next key is 13 and the last one
        // 9, and 9 + 0.25 * 4 is 10 again. placeFrame keeps f below 1, so the division for the
        // height is defined.
        r->unk24.x = p.x + (1.0f - f) * xr;
        r->unk24.y = v.y;
        r->unk24.z = p.z + (1.0f - f) * zr;
        r->unk34.x = r->unk24.x - xr;
        r->unk34.y = p.y - (v.y - p.y) * f / (1.0f - f);
        r->unk34.z = r->unk24.z - zr;
        // Turns the heading back by the part of the turn already played, so that tweening to unk20
        // by f gives h again.
        r->unk30 = modelTweenAngle(h, wrapAngle(h - t), f);
    }
    if (r->unk18 == 0.0f) r->unk20 = wrapAngle(r->unk30 + t);
    r->unk01 = 1;
    // With no earlier animation there is no height to come from, so the root starts at the new
    // height instead of sliding to it.
    if (!wasPlaying) r->unk34.y = r->unk24.y;
}

void modelSetAnimation(Model *model, ModelAnimation *anim, s32 mirror, f32 frame, f32 speed, f32 merge) {
    modelCopyAnimForMerge(model, merge);
    modelSetAnimation2(model, anim, mirror, frame, speed, merge);
}

void modelSetAnimationWithMerge(Model *model, ModelAnimation *anim, s32 mirror, f32 frame, f32 speed, f32 merge,
                                s32 keep) {
    // Without keep, anim2 stays as it is: an older pose still there is blended from again at full
    // weight, and otherwise the new animation starts at once.
    if (keep) modelCopyAnimForMerge(model, merge);
    modelSetAnimation2(model, anim, mirror, frame, speed, merge);
}

// ---- root motion over passed frames ----

static void anim2KeyStep(Model *model, ModelRwData_HeaderRecord *r, bool forward, f32 old2, f32 new2) {
    // Clearing unk02 makes subcalcpos ignore the old pose's height once the blend is over.
    if (!model->anim2) {
        r->unk02 = 0;
        return;
    }
    const f32 b = floorf(new2);
    const f32 a = floorf(old2);
    // The keys change only when a whole frame is crossed. Several crossed frames need no loop,
    // because only the height is read here and it is not a sum of steps. The x and z words keep
    // the last step copied at the start of the blend.
    if (forward ? a < b : a > b) {
        r->unk4c.y = r->unk02 ? r->unk40.y : r->unk34.y;
        model->frame2a = (s16)modelConstrainOrWrapAnimFrame((s32)b, model->anim2, model->unk6c);
        model->frame2b = (s16)modelConstrainOrWrapAnimFrame((s32)b + 1, model->anim2, model->unk6c);
        coord3d v;
        rootValues(model, model->anim2, model->unk25, model->frame2b, &v);
        r->unk40.y = v.y;
        r->unk02 = 1;
    }
    if (forward) {
        model->unk5c = new2 - b;
        model->animframe2 = (f32)model->frame2a + model->unk5c;
    } else {
        model->unk5c = 1.0f - (new2 - b);
        model->animframe2 = (f32)model->frame2b + (new2 - b);
    }
}

void modelSetAnimFrame2WithChrStuff(Model *model, f32 oldFrame, f32 newFrame, f32 oldFrame2, f32 newFrame2) {
    if (portPtrLooksBad(model->anim)) {
        portModelAuditReport("modelSetAnimFrame2WithChrStuff:anim", model->anim, model, model->obj);
        return;
    }
    if (!frameUsable(oldFrame) || !frameUsable(newFrame) || !frameUsable(oldFrame2) || !frameUsable(newFrame2)) {
        portModelAuditReport("modelSetAnimFrame2WithChrStuff:frame(NaN/huge)", model->anim, model, model->obj);
        return;
    }
    ModelRwData_HeaderRecord *r = rootWords(model);
    // Without a header root, or with unk00 set, the frames are still placed but the root words
    // stay untouched.
    if (!r || r->unk00) {
        modelSetAnimFrame2(model, newFrame, newFrame2);
        return;
    }
    const bool forward = oldFrame <= newFrame;
    // Visits each whole frame passed. From 2.5 to 4.25 the loop runs for 3 and 4 and ends between
    // 4 and 5; from 2.5 to 2.75 it does not run, and only the fraction changes.
    s32 c = forward ? (s32)floorf(oldFrame) + 1 : (s32)ceilf(oldFrame) - 1;
    const s32 last = forward ? (s32)floorf(newFrame) : (s32)ceilf(newFrame);
    f32 aHead = r->unk30, bHead = r->unk20;
    coord3d aPos = r->unk34, bPos = r->unk24;
    bool valid = r->unk01 != 0;
    const f32 h0 = r->unk30;
    const f32 sp = fabsf(model->speed), sp2 = fabsf(model->speed2);
    const ModelAnimation *anim = model->anim;

    while (forward ? c <= last : c >= last) {
        model->framea = (s16)modelConstrainOrWrapAnimFrame(c, anim, model->endframe);
        // When the next key is already known it becomes the start key, so its step is not added
        // twice. Otherwise the step into framea is read and added now.
        if (valid) {
            aPos = bPos;
            if (r->unk18 == 0.0f) aHead = bHead;
        } else {
            coord3d v;
            const f32 t = rootValuesDir(model, model->framea, forward, &v);
            const f32 hh = r->subroty;
            aPos.x += v.x * cosf(hh) + v.z * sinf(hh);
            aPos.z += -v.x * sinf(hh) + v.z * cosf(hh);
            aPos.y = v.y;
            if (r->unk18 == 0.0f) aHead = wrapAngle(aHead + t);
        }
        c += forward ? 1 : -1;
        model->frameb = (s16)modelConstrainOrWrapAnimFrame(c, anim, model->endframe);
        // At a held end both frames are the same; adding the step again would make the model slide
        // on while its pose stands still.
        if (model->frameb != model->framea) {
            coord3d v;
            f32 t = rootValuesDir(model, model->frameb, forward, &v);
            const f32 xr = v.x * cosf(h0) + v.z * sinf(h0);
            const f32 zr = v.z * cosf(h0) - v.x * sinf(h0);
            if (g_ModelAnimMergingEnabled && model->anim2) {
                const f32 dx = r->unk40.x - r->unk4c.x, dz = r->unk40.z - r->unk4c.z;
                if (sp > 0.0f) {
                    // Uses the mean of the weight now and the weight at the end of this step. With
                    // unk84 0.6, playspeed 1, sp 0.5 and unk88 10, the later weight is 0.6 - 0.2 =
                    // 0.4 and k is 0.5.
                    f32 k = model->unk84 - model->playspeed / (sp * model->unk88);
                    if (k < 0.0f) k = 0.0f;
                    k = (k + model->unk84) / 2.0f;
                    // While this animation advances one frame the old one advances sp2 / sp
                    // frames, so its step is scaled by that. With xr 2, dx 2, sp2 1 and sp 0.5,
                    // the old step counts 4 and half a blend moves 3.
                    bPos.x = aPos.x + xr + k * (dx * sp2 / sp - xr);
                    bPos.z = aPos.z + zr + k * (dz * sp2 / sp - zr);
                } else {
                    bPos.x = aPos.x + xr + model->unk84 * dx;
                    bPos.z = aPos.z + zr + model->unk84 * dz;
                }
            } else {
                bPos.x = aPos.x + xr;
                bPos.z = aPos.z + zr;
            }
            // Spreads an extra turn of unk58 per tick over the remaining unk5c ticks. One frame
            // lasts 1 / sp ticks: at speed 0.5 with 3 ticks left, this key takes 2 and the next
            // takes the last 1.
            if (r->unk5c > 0.0f && sp > 0.0f) {
                f32 step = 1.0f / sp;
                if (r->unk5c < step) step = r->unk5c;
                r->unk5c -= step;
                if (r->unk5c < 0.0f) r->unk5c = 0.0f;
                t = wrapAngle(t + step * r->unk58);
            }
            bPos.y = v.y;
            if (r->unk18 == 0.0f) bHead = wrapAngle(t + aHead);
            valid = true;
        }
    }

    r->unk20 = bHead;
    r->unk24 = bPos;
    r->unk30 = aHead;
    r->unk34 = aPos;
    // Fractions are measured from last, the unwrapped frame, because framea may have wrapped. With
    // 20 wrapping frames and newFrame 20.5, last is 20, framea is 0 and the played frame is 0.5.
    if (model->framea == model->frameb) {
        model->unk2c = 0.0f;
        model->animframe1 = model->framea;
    } else if (forward) {
        model->unk2c = newFrame - (f32)last;
        model->animframe1 = (f32)model->framea + model->unk2c;
    } else {
        model->unk2c = (f32)last - newFrame;
        model->animframe1 = (f32)model->frameb + (1.0f - model->unk2c);
    }
    // Runs after the words are stored, because it may take unk34.y as the starting height.
    anim2KeyStep(model, r, forward, oldFrame2, newFrame2);
}

// ---- ticking ----

// One ramp: value moves from start to target over duration as elapsed grows.
static void rampStep(f32 *value, f32 target, f32 start, f32 *duration, f32 *elapsed, f32 by) {
    // A duration of 0 means no ramp is running. From 1 to 3 over 4 ticks the value goes 1.5, 2,
    // 2.5 and then exactly 3, which ends the ramp.
    if (*duration <= 0.0f) return;
    *elapsed += by;
    if (*elapsed < *duration) {
        *value = start + (target - start) * *elapsed / *duration;
    } else {
        *value = target;
        *duration = 0.0f;
    }
}

static void tickStep(Model *model, f32 s, s32 rootMotion, f32 *f1, f32 *f2) {
    // The play rate comes first because it scales all that follows; its own ramp runs on unscaled
    // ticks, while blend and speed ramps run at the new rate.
    rampStep(&model->playspeed, model->animrate, model->unkac, &model->unkb0, &model->unkb4, s);
    const f32 rate = model->playspeed;
    if (model->unk88 > 0.0f) {
        model->unk8c += s * rate;
        if (model->unk8c == 0.0f) {
            model->unk84 = 1.0f;
        } else if (model->unk8c < model->unk88) {
            // After 4 of 10 the weight is 0.6. When the time is up anim2 is dropped, so the old
            // animation stops advancing below.
            model->unk84 = (model->unk88 - model->unk8c) / model->unk88;
        } else {
            model->anim2 = nullptr;
            model->unk88 = 0.0f;
            model->unk84 = 0.0f;
        }
    }
    rampStep(&model->speed, model->newspeed, model->oldspeed, &model->timespeed, &model->elapsespeed, s * rate);
    *f1 += rate * model->speed * s;
    if (model->anim2) {
        rampStep(&model->speed2, model->unk74, model->unk78, &model->unk7c, &model->unk80, s * rate);
        *f2 += model->speed2 * rate * s;
    }
    // Without a loop the counter may run past the end; the frame is held or wrapped when it is
    // placed.
    if (!model->animlooping) return;

    const f32 n1 = (f32)model->anim->unk04 - 1.0f;
    const f32 end = model->endframe >= 0.0f && model->endframe < n1 ? model->endframe : n1;
    const f32 loop = model->animloopframe;
    const bool forward = model->speed >= 0.0f;
    if (forward ? *f1 < end : *f1 > loop) return;
    const f32 wrapAt = forward ? end : loop;
    const f32 restart = forward ? loop : end;
    // Saved because modelSetAnimation2 cancels the speed ramp and clears the end frame; a loop
    // must not disturb either.
    const f32 ns = model->newspeed, os = model->oldspeed, ts = model->timespeed, es = model->elapsespeed;
    const f32 ef = model->endframe;
    if (rootMotion) {
        // Carries the root up to the wrap frame before restarting, so that no distance is lost.
        // The old blend's frames are given as 0 because the next call replaces or clears anim2.
        modelSetAnimFrame2WithChrStuff(model, model->animframe1, wrapAt, 0.0f, 0.0f);
    } else {
        modelSetAnimFrame2(model, wrapAt, 0.0f);
    }
    modelCopyAnimForMerge(model, model->animloopmerge);
    modelSetAnimation2(model, model->anim, model->gunhand, restart, model->speed, model->animloopmerge);
    // Has to follow modelSetAnimation2, which clears the flag; set earlier, the animation would
    // loop only once.
    model->animlooping = 1;
    model->newspeed = ns;
    model->oldspeed = os;
    model->timespeed = ts;
    model->elapsespeed = es;
    model->endframe = ef;
    if (model->animflipfunc) model->animflipfunc();
    *f2 = *f1;
    *f1 = restart + (*f1 - wrapAt);
}

static void modelTickAnimCore(Model *model, s32 ticks, s32 rootMotion, f32 frac) {
    if (ticks <= 0 && frac <= 0.0f) return;
    if (portPtrLooksBad(model->anim)) return;
    // The ticks advance these local counters, and the model's frames are placed once at the end,
    // or earlier when a loop wraps.
    f32 f1 = model->animframe1, f2 = model->animframe2;
    for (s32 i = 0; i < ticks; i++) tickStep(model, 1.0f, rootMotion, &f1, &f2);
    if (frac > 0.0f) tickStep(model, frac, rootMotion, &f1, &f2);
    if (rootMotion) {
        // The old frame is read from the model again, not kept from before the ticks, since a loop
        // has already moved the root and restarted the frame.
        modelSetAnimFrame2WithChrStuff(model, model->animframe1, f1, model->anim2 ? model->animframe2 : 0.0f,
                                       model->anim2 ? f2 : 0.0f);
    } else {
        modelSetAnimFrame2(model, f1, model->anim2 ? f2 : 0.0f);
    }
}

void modelTickAnim(Model *model, s32 ticks, s32 rootMotion) { modelTickAnimCore(model, ticks, rootMotion, 0.0f); }

void modelTickAnimF(Model *model, f32 ticks, s32 rootMotion) {
    // Written as a negated test so that NaN is refused as well. A value of 2.75 runs two whole
    // ticks and one of 0.75.
    if (!(ticks > 0.0f) || ticks > ANIM_FRAME_LIMIT) return;
    const s32 whole = (s32)floorf(ticks);
    modelTickAnimCore(model, whole, rootMotion, ticks - (f32)whole);
}

// ---- settings and getters ----

void modelSetAnimLooping(Model *model, f32 loopframe, f32 merge) {
    // Call this after the animation is set, as setting one turns looping off.
    model->animlooping = 1;
    model->animloopframe = loopframe;
    model->animloopmerge = merge;
}

void modelSetAnimEndFrame(Model *model, f32 frame) {
    // An end at or past the last frame is stored as -1, meaning none. Call this after the
    // animation is set, which also resets it.
    model->endframe = model->anim && frame < (f32)model->anim->unk04 - 1.0f ? frame : -1.0f;
}

void modelSetAnimFlipFunction(Model *model, ModelAnimFlipFunc func) { model->animflipfunc = func; }

// Sets a value at once (ticks 0 or less) or ramps it there over the ticks.
static void rampTo(f32 *value, f32 *target, f32 *start, f32 *duration, f32 *elapsed, f32 to, f32 ticks) {
    // Zeroing the duration also stops a ramp still under way. A new ramp starts from the present
    // value, so replacing one half way causes no jump.
    if (ticks <= 0.0f) {
        *value = to;
        *duration = 0.0f;
        return;
    }
    *target = to;
    *start = *value;
    *duration = ticks;
    *elapsed = 0.0f;
}

void modelSetAnimSpeed(Model *model, f32 speed, f32 ticks) {
    rampTo(&model->speed, &model->newspeed, &model->oldspeed, &model->timespeed, &model->elapsespeed, speed, ticks);
}

// A ramp from v0 to v1 over T ticks covers (v0 + v1) T / 2 frames: the end
// speed that covers the distance is 2d / T - v0.
void modelSetAnimSpeedForFrame(Model *model, f32 frame, f32 ticks) {
    if (!model->anim || !(ticks > 0.0f)) return;
    f32 distance = frame - model->animframe1;
    // A frame behind the current one is reached by going round: from 18 to 2 in 20 frames is 4.
    if (distance < 0.0f) distance += (f32)model->anim->unk04;
    // To cover 6 frames in 8 ticks from speed 0.5, the end speed is 12 / 8 - 0.5 = 1, and the mean
    // 0.75 times 8 is 6.
    modelSetAnimSpeed(model, 2.0f * distance / ticks - model->speed, ticks);
}

void modelSetAnimPlaySpeed(Model *model, f32 rate, f32 ticks) {
    rampTo(&model->playspeed, &model->animrate, &model->unkac, &model->unkb0, &model->unkb4, rate, ticks);
}

void modelSetRootPositionFunc(Model *model, ModelRootPosFunc func) { model->unka0 = func; }
ModelAnimation *objecthandlerGetModelAnim(const Model *model) { return model->anim; }
s8 objecthandlerGetModelGunhand(const Model *model) { return model->gunhand; }
f32 modelGetAnimFrame(const Model *model) { return model->animframe1; }
f32 modelGetAnimSpeed(const Model *model) { return model->speed; }
f32 modelGetAbsAnimSpeed(const Model *model) { return fabsf(model->speed); }

f32 modelGetAnimEndFrame(const Model *model) {
    if (model->endframe >= 0.0f) return model->endframe;
    if (model->anim) return (f32)model->anim->unk04 - 1.0f;
    return 0.0f;
}

void modelSetAnimMergingEnabled(s32 enabled) { g_ModelAnimMergingEnabled = enabled; }
s32 modelIsAnimMergingEnabled(void) { return g_ModelAnimMergingEnabled; }

// ---- the root each frame ----

void subcalcpos(Model *model) {
    ModelRwData_HeaderRecord *r = rootWords(model);
    if (!r || r->unk00) return;
    f32 heading = r->unk30;
    coord3d pos = r->unk34;
    r->subroty = heading;
    // The next key is used only between frames and when unk01 marks it as set; otherwise the root
    // stands on the start key.
    if (model->unk2c != 0.0f && r->unk01) {
        heading = modelTweenAngle(r->unk30, r->unk20, model->unk2c);
        r->subroty = heading;
        pos.x = r->unk34.x + (r->unk24.x - r->unk34.x) * model->unk2c;
        pos.y = r->unk34.y + (r->unk24.y - r->unk34.y) * model->unk2c;
        pos.z = r->unk34.z + (r->unk24.z - r->unk34.z) * model->unk2c;
    }
    // Only the height is blended here, as x and z were blended in the key steps. With a height of
    // 10, an old one of 14 and a weight of 0.5, the result is 12.
    if ((model->anim2 || model->unk84 != 0.0f) && r->unk02) {
        const f32 y2 = model->unk5c == 0.0f ? r->unk4c.y : r->unk4c.y + (r->unk40.y - r->unk4c.y) * model->unk5c;
        pos.y += model->unk84 * (y2 - pos.y);
    }
    const coord3d before = pos;
    // The callback may change the position and the ground height. If it returns 0, the stored
    // position and the keys stay as they were, but the heading has already been updated.
    if (model->unka0 && !model->unka0(model, &r->pos, &pos, &r->ground)) return;
    r->pos.x = pos.x;
    r->pos.y = pos.y + r->ground;
    r->pos.z = pos.z;
    const f32 dx = pos.x - before.x, dz = pos.z - before.z;
    // Moves the keys by the callback's correction, or the next frame would undo it. With keys 10
    // and 14 at half way, x is 12; if the callback makes it 11, the keys become 9 and 13, which
    // again give 11.
    r->unk34.x += dx;
    r->unk34.z += dz;
    if (r->unk01) {
        r->unk24.x += dx;
        r->unk24.z += dz;
    }
    // Both keys of the old animation move by the same amount, so the step between them, which the
    // blend uses, is unchanged.
    if (r->unk02) {
        r->unk40.x += dx;
        r->unk40.z += dz;
        r->unk4c.x += dx;
        r->unk4c.z += dz;
    }
}
